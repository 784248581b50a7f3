// Public header of the dataset library: query and table datasets, their
// fields and parameters, and the data sources that link them to grids and
// detail datasets.
#pragma once

#include "db/data_source.h"
#include "db/dataset.h"
#include "db/dataset_db.h"
#include "db/dataset_error.h"
#include "db/detail_timer.h"
#include "db/field.h"
#include "db/field_classes.h"
#include "db/memory_dataset.h"
#include "db/my_dataset.h"
#include "db/my_datasource.h"
#include "db/my_query.h"
#include "db/my_table.h"
#include "db/params_list.h"
