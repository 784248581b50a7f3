# Tests of the datasets: in memory, and against the private MariaDB server
# (NOTA_DB_HOST/PORT/USER/PASSWORD, as scripts/test.sh sets them).
set(_nota_ds_tests ${CMAKE_CURRENT_LIST_DIR})
add_executable(db_dataset_tests
  ${_nota_ds_tests}/dataset_memory_test.cpp
  ${_nota_ds_tests}/dataset_sql_text_test.cpp
  ${_nota_ds_tests}/db_test_env.cpp
  ${_nota_ds_tests}/my_query_test.cpp
  ${_nota_ds_tests}/my_update_test.cpp
)
target_link_libraries(db_dataset_tests PRIVATE nota_db_dataset GTest::gtest_main)
gtest_discover_tests(db_dataset_tests DISCOVERY_TIMEOUT 60)
