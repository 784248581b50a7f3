// What the mail transport offers the rest of the mail library: the SMTP
// client and, under it, the TCP socket with TLS and its error numbers.
#pragma once

#include "mail/smtp_client.h"
#include "mail/socket_errors.h"
#include "mail/tcp_socket.h"
#include "mail/tls.h"
