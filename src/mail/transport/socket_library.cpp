/*
 * Binds the socket calls into one table per process, looked up by name in the C library, and
 * checks that every core call and at least one complete resolver set were found, raising
 * ESocketError otherwise. SocketLibrary keeps the table in a function-local static, so the first
 * caller binds it and every later caller shares the same table. Ip4ResolverLock hands out one
 * process-wide mutex in the same way.
 */
#include "mail/transport/socket_library.h"

#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <sys/ioctl.h>

#include <fcntl.h>

#include "mail/transport/socket_errors.h"

namespace nota {
namespace {

// Stores the symbol cast to the slot's own pointer type; dlsym gives null for a name it cannot
// find, so a missing call leaves its slot null for the checks in Bind to catch.
template <typename F>
void Take(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
}

TSocketLibrary Bind() {
    // The C library is in every process already; opening it by name gives
    // the same handle and keeps it referenced for the life of the program.
    void* lib = dlopen(LIBC_SO, RTLD_NOW);
    if (lib == nullptr) throw ESocketError("Error loading Socket interface (ws2_32.dll)!");
    TSocketLibrary t;
    Take(lib, "socket", t.socket);
    Take(lib, "bind", t.bind);
    Take(lib, "connect", t.connect);
    Take(lib, "close", t.close);
    Take(lib, "shutdown", t.shutdown);
    Take(lib, "recv", t.recv);
    Take(lib, "send", t.send);
    Take(lib, "poll", t.poll);
    Take(lib, "ioctl", t.ioctl);
    Take(lib, "fcntl", t.fcntl);
    Take(lib, "setsockopt", t.setsockopt);
    Take(lib, "getsockopt", t.getsockopt);
    Take(lib, "getsockname", t.getsockname);
    Take(lib, "getpeername", t.getpeername);
    Take(lib, "gethostname", t.gethostname);
    Take(lib, "inet_ntop", t.inet_ntop);
    Take(lib, "inet_pton", t.inet_pton);
    Take(lib, "getaddrinfo", t.getaddrinfo);
    Take(lib, "freeaddrinfo", t.freeaddrinfo);
    Take(lib, "getnameinfo", t.getnameinfo);
    Take(lib, "inet_addr", t.inet_addr);
    Take(lib, "gethostbyname", t.gethostbyname);
    Take(lib, "getservbyname", t.getservbyname);
    // Every call outside the two resolver sets must be present.
    const bool core = t.socket && t.bind && t.connect && t.close && t.shutdown && t.recv && t.send && t.poll &&
                      t.ioctl && t.fcntl && t.setsockopt && t.getsockopt && t.getsockname && t.getpeername &&
                      t.gethostname && t.inet_ntop && t.inet_pton;
    // Either resolver set is enough, but only when whole: with getaddrinfo found and getnameinfo
    // missing, inet_addr, gethostbyname and getservbyname must all be there instead.
    const bool resolver = t.HasAddressIndependentResolver() || (t.inet_addr && t.gethostbyname && t.getservbyname);
    if (!core || !resolver) throw ESocketError("Error loading Socket interface (ws2_32.dll)!");
    return t;
}

}  // namespace

const TSocketLibrary& SocketLibrary() {
    // The language runs this initialisation once, even under concurrent first calls; if Bind
    // throws, the static stays unset and the next call runs Bind again.
    static const TSocketLibrary library = Bind();
    return library;
}

std::mutex& Ip4ResolverLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace nota
