# Tests of the local filter, sort, Locate and master/detail: in memory, and
# against the private MariaDB server (NOTA_DB_HOST/PORT/USER/PASSWORD).
set(_nota_lo_tests ${CMAKE_CURRENT_LIST_DIR})
add_executable(db_local_ops_tests
  ${_nota_lo_tests}/db_test_env.cpp
  ${_nota_lo_tests}/filter_test.cpp
  ${_nota_lo_tests}/sort_test.cpp
  ${_nota_lo_tests}/locate_test.cpp
  ${_nota_lo_tests}/master_detail_test.cpp
  ${_nota_lo_tests}/master_detail_together_test.cpp
)
target_link_libraries(db_local_ops_tests PRIVATE nota_db_dataset GTest::gtest_main)
gtest_discover_tests(db_local_ops_tests DISCOVERY_TIMEOUT 60)
