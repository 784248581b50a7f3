# Transport and SMTP client tests, against scripted servers on loopback (plain,
# STARTTLS and implicit TLS with a certificate made at start-up).
add_executable(mail_transport_tests
  ${CMAKE_CURRENT_LIST_DIR}/fake_smtp_tls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_smtp_peer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_smtp_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_md5_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_client_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_test.cpp
)
target_include_directories(mail_transport_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The scripted servers speak TLS through OpenSSL linked directly; the code
# under test still loads it at run time.
target_link_libraries(mail_transport_tests PRIVATE nota_mail_transport OpenSSL::SSL OpenSSL::Crypto
                      Threads::Threads GTest::gtest_main)
gtest_discover_tests(mail_transport_tests DISCOVERY_TIMEOUT 60)
