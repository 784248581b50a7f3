// Where the private Exim of scripts/mta.sh listens and keeps its mail, as
// `scripts/mta.sh start` prints it (NOTA_MTA_*), and the reader that checks
// a delivered message and Exim's log with Python's email package.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nota::test {

struct MtaSettings {
    std::string Host = "127.0.0.1";
    std::string Port;      // STARTTLS, login required to relay
    std::string TlsPort;   // TLS from the first byte, login required
    std::string OpenPort;  // takes mail without a login
    std::string User;
    std::string Password;
    std::string Dir;  // configuration, log/mainlog and Maildir/
    std::string Ca;   // the server's certificate (names mail.nota.test, mail2.nota.test, localhost)
    // True when the variables are set: tests that need the server insist.
    bool FromEnvironment = false;

    static MtaSettings Read();
    std::string Maildir() const { return Dir + "/Maildir"; }
    std::string MainLog() const { return Dir + "/log/mainlog"; }
};

inline constexpr const char* kMtaSettingsMissing =
    "NOTA_MTA_* are not set: start the private mail server with scripts/mta.sh start and export what it prints";

// The message with this Message-ID was delivered, reads without a defect and
// as `expectedJson` says (keys of tests/support/mta_check.py), and Exim logged
// no complaint about it nor about the session from `localPort`.
::testing::AssertionResult MtaDelivered(const MtaSettings& mta, const std::string& messageId, int localPort,
                                        const std::string& expectedJson);

}  // namespace nota::test
