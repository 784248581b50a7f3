# MIME composition tests. One of them hands our message to Python's email
# package, so the interpreter is found here and its path compiled in.
find_package(Python3 COMPONENTS Interpreter QUIET)
nota_require(Python3_Interpreter_FOUND "Python 3" python3)

add_executable(mail_mime_tests
  ${CMAKE_CURRENT_LIST_DIR}/mime_charset_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_header_word_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_body_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_compose_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_date_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_notice_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_notice_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_python_test.cpp
)
target_link_libraries(mail_mime_tests PRIVATE nota_mail_mime GTest::gtest_main)
target_compile_definitions(mail_mime_tests PRIVATE
  NOTA_PYTHON3="${Python3_EXECUTABLE}"
  NOTA_MIME_PYTHON_CHECK="${CMAKE_CURRENT_LIST_DIR}/mime_python_check.py")
gtest_discover_tests(mail_mime_tests DISCOVERY_TIMEOUT 60)
