// Socket errors are reported with the 10xxx numbers of the Windows socket
// library (10061 for a refused connection, 10060 for a time-out): the store's
// support staff know them from the suite's other machines. The database and
// mail layers both map POSIX errno values onto them here.
#pragma once

namespace nota {

// An errno value of a socket call as its 10xxx number (0 stays 0; an errno
// with no counterpart keeps its own value). EAGAIN is 10035, "would block".
int SocketErrorFromErrno(int err);

}  // namespace nota
