add_executable(mail_transport_tests
  ${CMAKE_CURRENT_LIST_DIR}/smtp_md5_test.cpp
)
target_link_libraries(mail_transport_tests PRIVATE nota_mail_transport GTest::gtest_main)
gtest_discover_tests(mail_transport_tests DISCOVERY_TIMEOUT 60)
