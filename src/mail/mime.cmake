# MIME message composition with character-set conversion.
add_library(nota_mail_mime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/charset_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_builtin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_utf7.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_header_word.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_boundary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_fold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_part.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mime_message.cpp
)
target_include_directories(nota_mail_mime PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(nota_mail_mime PUBLIC nota_mail_codec nota_core)
