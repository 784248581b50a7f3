// Socket error numbers and their texts. Messages shown to people and kept in
// logs use one numbering whatever the platform: the 10xxx/11xxx numbers of the
// classic socket library, so "10061 - Connection refused" reads the same on
// every machine. The platform's own errno and resolver codes are mapped here.
#pragma once

#include <string>

#include "core/exceptions.h"
#include "core/socket_error_numbers.h"

namespace nota {

// Numbers the transport sets itself; the rest come from the mapping below.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEDISCON = 10101;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Raised by a socket operation that fails ("TCP/IP Socket error 10061:
// Connection refused"), and when the socket library cannot be bound at all.
class ESocketError : public Exception {
public:
    ESocketError(int code, std::string text);
    // For failures that have a message of their own and no number.
    explicit ESocketError(std::string message) : Exception(std::move(message)), ErrorMessage(Message()) {}

    int ErrorCode = 0;
    std::string ErrorMessage;
};

// The text of an error number; 0 gives an empty text, an unknown number
// "Other Winsock error (n)".
std::string SocketErrorText(int code);

// A getaddrinfo() result as one of the numbers above; EAI_SYSTEM maps the
// errno that goes with it.
int SocketErrorFromResolver(int eai, int err);

}  // namespace nota
