// The socket error numbers the layer reports are the 10xxx numbers of the
// Windows socket library (10061 for a refused connection), which the support
// staff know from the stores' other machines; POSIX errno values are mapped
// onto them.
#pragma once

#include <string>
#include <string_view>

namespace nota {

// The 10xxx number for an errno value; unknown values stay as they are.
int SocketErrorNumber(int err);

// "<prefix> WSAGetLastError return 10061($274D)".
std::string SocketErrorText(std::string_view what, int err);

}  // namespace nota
