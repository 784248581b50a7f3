// Public header of the dataset library: query and table datasets, their
// fields and parameters, and the data sources that link them to grids and
// detail datasets.
#pragma once

#include "db/dataset/data_source.h"
#include "db/dataset/dataset.h"
#include "db/dataset/dataset_db.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/detail_timer.h"
#include "db/dataset/field.h"
#include "db/dataset/field_classes.h"
#include "db/dataset/memory_dataset.h"
#include "db/dataset/my_dataset.h"
#include "db/dataset/my_datasource.h"
#include "db/dataset/my_query.h"
#include "db/dataset/my_table.h"
#include "db/dataset/params_list.h"
