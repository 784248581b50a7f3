// Every support tool answers --version with its name and the release, and
// does nothing else: no database, no spooler, no display is needed for it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace nota::test {
namespace {

struct ToolRun {
    int code = -1;
    std::string out;
};

// Runs the program with no display and a database port nobody listens on, so
// an answer that tried to reach either would show as a failure or a hang.
ToolRun RunProgram(const std::string& program, const std::string& args) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM NOTA_DB_PORT=1 " + program + " " + args + " 2>/dev/null";
    ToolRun r;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const struct {
    const char* name;
    const char* program;
} kTools[] = {
    {"nota-sql", NOTA_SQL_TOOL},
    {"nota-mail", NOTA_MAIL_TOOL},
    {"nota-print", NOTA_PRINT_TOOL},
    {"nota-reprint", NOTA_REPRINT_TOOL},
};

TEST(ToolVersion, EachToolPrintsItsNameAndTheReleaseAndEndsWithZero) {
    for (const auto& tool : kTools) {
        const ToolRun r = RunProgram(tool.program, "--version");
        EXPECT_EQ(r.code, 0) << tool.name;
        EXPECT_EQ(r.out, std::string(tool.name) + " " + NOTA_EXPECTED_VERSION + "\n");
    }
}

TEST(ToolVersion, VersionAmongOtherArgumentsIsAnUnknownOptionNotAnAnswer) {
    // A command that happens to contain --version must not quietly succeed
    // without doing its work.
    for (const auto& tool : kTools) {
        const ToolRun r = RunProgram(tool.program, "--version 12");
        EXPECT_NE(r.code, 0) << tool.name;
        EXPECT_EQ(r.out.find(NOTA_EXPECTED_VERSION), std::string::npos) << tool.name;
    }
}

}  // namespace
}  // namespace nota::test
