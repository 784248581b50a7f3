// The data source the application's forms declare: a dataset's link to its
// grids and to the detail datasets that name it as their master source.
#pragma once

#include "db/dataset/data_source.h"

namespace nota {

class TMyDataSource : public TDbDataSource {
public:
    using TDbDataSource::TDbDataSource;
};

}  // namespace nota
