// The settings every network client of the mail library shares.
#pragma once

#include <string>

namespace nota {

class TNetClient {
public:
    virtual ~TNetClient() = default;

    std::string TargetHost = "127.0.0.1";  // server name or address
    std::string TargetPort = "0";          // port number or service name
    std::string IPInterface = "0.0.0.0";   // local address to bind before connecting
    int Timeout = 5000;                    // ms to wait for reply data
    std::string UserName;
    std::string Password;
};

}  // namespace nota
