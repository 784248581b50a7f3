# Mail component tests: building, sending in the calling thread and in the
# background against the scripted SMTP servers, and the nota-mail tool.
find_package(Python3 COMPONENTS Interpreter QUIET)
nota_require(Python3_Interpreter_FOUND "Python 3" python3)

add_executable(mail_component_tests
  ${CMAKE_CURRENT_LIST_DIR}/fake_smtp_tls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_smtp_peer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_smtp_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_notice_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_build_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_send_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_thread_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_notice_test.cpp
)
target_include_directories(mail_component_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The scripted servers speak TLS through OpenSSL linked directly; the code
# under test still loads it at run time.
target_link_libraries(mail_component_tests PRIVATE nota_mail_component OpenSSL::SSL OpenSSL::Crypto
                      Threads::Threads GTest::gtest_main)
target_compile_definitions(mail_component_tests PRIVATE
  NOTA_PYTHON3="${Python3_EXECUTABLE}"
  NOTA_MIME_PYTHON_CHECK="${CMAKE_CURRENT_LIST_DIR}/mime_python_check.py")
gtest_discover_tests(mail_component_tests DISCOVERY_TIMEOUT 60)

# nota-mail is run as a program, the way support staff run it.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/nota-mail/CMakeLists.txt)
  target_sources(mail_component_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/mail_sender_tool_test.cpp)
  target_compile_definitions(mail_component_tests PRIVATE NOTA_MAIL_TOOL="$<TARGET_FILE:nota-mail>"
    NOTA_SMTP_SINK="${CMAKE_CURRENT_LIST_DIR}/mail_sender_smtp_sink.py")
  add_dependencies(mail_component_tests nota-mail)
endif()
