// What a protocol connection logs in with. The connection component keeps
// its published properties in one of these, the pool keys its connections by
// it (with the pooling options), and a protocol connection is opened with it.
#pragma once

#include <string>

namespace nota {

enum class TMyProtocol { mpDefault, mpTCP, mpSocket, mpPipe, mpMemory, mpSSL };

struct TMyConnectParams {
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
    // SSL texts: they matter only to the SSL transport, which this system
    // does not use; nothing sets them, and the pool compares them only when
    // that is the protocol.
    std::string SslCipher;
    std::string SslCA;
    std::string SslKey;
    std::string SslCert;
};

}  // namespace nota
