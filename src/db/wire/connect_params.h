// What a protocol connection logs in with. The connection component keeps
// its published properties in one of these, the pool keys its connections by
// it (with the pooling options), and a protocol connection is opened with it.
#pragma once

#include <string>

namespace nota {

enum class TMyProtocol { mpDefault, mpTCP, mpSocket, mpPipe, mpMemory, mpSSL };

struct TLoginParams {
    // One server, or several separated by commas, each with an optional
    // ":port" (see db/wire/server_list.h).
    std::string Server;
    int Port = 3306;
    std::string Database;
    std::string Username;
    std::string Password;
    int ConnectionTimeout = 15;  // seconds
    bool Compress = false;
    bool UseUnicode = false;
    std::string Charset;
    TMyProtocol Protocol = TMyProtocol::mpDefault;
    bool Embedded = false;
    bool Direct = true;
    // SSL: with mpSSL the link is encrypted before the login (TLS 1.2 or
    // later). SslCA is the file of trusted authorities (the system's store
    // when empty); SslVerifyCert checks the server's certificate against it,
    // SslVerifyHost its name against the server's name too. Cipher, key and
    // certificate are not used by the transport. The pool compares all of
    // them only when that is the protocol.
    std::string SslCipher;
    std::string SslCA;
    std::string SslKey;
    std::string SslCert;
    bool SslVerifyCert = false;
    bool SslVerifyHost = false;
    // A PEM file with the server's RSA public key, for caching_sha2_password
    // on a plain link, so the key is not taken from the link itself.
    std::string ServerPublicKeyFile;
    // For a database on a cluster of synchronous nodes (servers with
    // wsrep_on). At 0 or above, each login asks the server whether it is such
    // a node; when it is, a node that is not ready for use (cut off from the
    // rest, still joining) refuses the login with 1047, so a list of servers
    // goes on to the next one, and above 0 the session's wsrep_sync_wait is
    // set to this value, so reads wait until the node has applied what the
    // other nodes committed before them. A server without the variable
    // (another make, or no cluster support) is used as it is. At -1 nothing
    // is asked or set.
    int ClusterSyncWait = -1;
};

}  // namespace nota
