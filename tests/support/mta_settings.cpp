/*
 * Reads the NOTA_MTA_* environment variables into MtaSettings. It also checks that a real mail
 * server delivered a message by running a Python checker over the Maildir and Exim's main log,
 * with the expected JSON passed in a temporary file.
 */
#include "support/mta_settings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace nota::test {

MtaSettings MtaSettings::Read() {
    MtaSettings s;
    int found = 0;
    const auto take = [&](const char* name, std::string& target) {
        if (const char* v = std::getenv(name); v != nullptr && *v != '\0') {
            target = v;
            ++found;
        }
    };
    take("NOTA_MTA_HOST", s.Host);
    take("NOTA_MTA_PORT", s.Port);
    take("NOTA_MTA_TLS_PORT", s.TlsPort);
    take("NOTA_MTA_OPEN_PORT", s.OpenPort);
    take("NOTA_MTA_USER", s.User);
    take("NOTA_MTA_PASSWORD", s.Password);
    take("NOTA_MTA_DIR", s.Dir);
    take("NOTA_MTA_CA", s.Ca);
    // True only when all eight variables are present and non-empty; a partial setup counts as not
    // set.
    s.FromEnvironment = found == 8;
    return s;
}

::testing::AssertionResult MtaDelivered(const MtaSettings& mta, const std::string& messageId, int localPort,
                                        const std::string& expectedJson) {
    namespace fs = std::filesystem;
    const fs::path expected =
        fs::temp_directory_path() / ("nota_mta_expected_" + std::to_string(getpid()) + "_" + messageId + ".json");
    std::ofstream(expected, std::ios::binary) << expectedJson;
    const std::string command = std::string("\"") + NOTA_PYTHON3 + "\" \"" + NOTA_MTA_CHECK + "\" \"" + mta.Maildir() +
                                "\" \"" + mta.MainLog() + "\" \"" + messageId + "\" " + std::to_string(localPort) +
                                " \"" + expected.string() + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
    std::string output;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pclose(pipe);
    // The expectations file is removed before the result is returned, whether the check passed or
    // not.
    fs::remove(expected);
    // Only a normal exit with status 0 passes; otherwise the checker's combined output explains
    // the failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the delivered message or Exim's log disagrees:\n" << output;
}

}  // namespace nota::test
