# Byte transport and SMTP client: blocking socket, TLS through OpenSSL loaded
# at run time, MD5/HMAC for CRAM-MD5.
add_library(nota_mail_transport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/socket_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blocking_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/openssl_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/openssl_tls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_client.cpp
)
target_include_directories(nota_mail_transport PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(nota_mail_transport PUBLIC nota_mail_codec nota_core Threads::Threads ${CMAKE_DL_LIBS})
