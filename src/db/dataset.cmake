# Datasets, fields, parameters and the generated modification statements.
# Included from this folder's CMakeLists.txt; paths are relative to this file
# so that it does not depend on where it is included from.
set(_nota_ds ${CMAKE_CURRENT_LIST_DIR})
add_library(nota_db_dataset STATIC
  ${_nota_ds}/dataset_error.cpp
  ${_nota_ds}/field_family.cpp
  ${_nota_ds}/field_value.cpp
  ${_nota_ds}/field_text_convert.cpp
  ${_nota_ds}/field_def.cpp
  ${_nota_ds}/field.cpp
  ${_nota_ds}/field_classes.cpp
  ${_nota_ds}/record_store_cursor.cpp
  ${_nota_ds}/dataset.cpp
  ${_nota_ds}/dataset_navigation.cpp
  ${_nota_ds}/dataset_editing.cpp
  ${_nota_ds}/data_source.cpp
  ${_nota_ds}/memory_dataset.cpp
  ${_nota_ds}/params_list.cpp
  ${_nota_ds}/sql_condition.cpp
  ${_nota_ds}/identifier.cpp
  ${_nota_ds}/dataset_sql_strings.cpp
  ${_nota_ds}/dataset_db.cpp
  ${_nota_ds}/my_dataset_service.cpp
  ${_nota_ds}/sql_generator.cpp
  ${_nota_ds}/updater.cpp
  ${_nota_ds}/my_dataset.cpp
  ${_nota_ds}/my_query.cpp
  ${_nota_ds}/my_table.cpp
  ${_nota_ds}/string_collation.cpp
  ${_nota_ds}/filter_lexer.cpp
  ${_nota_ds}/filter_parser.cpp
  ${_nota_ds}/filter_eval.cpp
  ${_nota_ds}/filter_dataset.cpp
  ${_nota_ds}/index_fields.cpp
  ${_nota_ds}/record_sort.cpp
  ${_nota_ds}/sort_dataset.cpp
  ${_nota_ds}/locate.cpp
  ${_nota_ds}/detail_timer.cpp
  ${_nota_ds}/master_detail.cpp
)
target_include_directories(nota_db_dataset PUBLIC ${_nota_ds}/..)
target_link_libraries(nota_db_dataset PUBLIC nota_db nota_core)
