// What the mail transport offers the rest of the mail library: the SMTP
// client and, under it, the TCP socket with TLS and its error numbers.
#pragma once

#include "mail/transport/smtp_client.h"
#include "mail/transport/socket_errors.h"
#include "mail/transport/tcp_socket.h"
#include "mail/transport/tls.h"
