# The mail component: builds the message and sends it in the calling thread
# or on a worker of its own.
add_library(nota_mail_component STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mail_attachment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_send_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_send.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_sender_thread.cpp
)
target_include_directories(nota_mail_component PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(nota_mail_component PUBLIC nota_mail_transport nota_mail_mime nota_core Threads::Threads)
