// nota-mail, run as support staff run it, against the scripted server: the
// exit code, the stages it prints and what the server got.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "support/fake_smtp_peer.h"
#include "support/fake_smtp_tls.h"
#include "support/mail_sender_fixture.h"
#include "support/mta_settings.h"
#include "support/pty_process.h"

namespace nota::test {
namespace {

namespace fs = std::filesystem;
using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::Json;
using test::Lines;

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Wraps the argument in single quotes so the shell passes it as one word, spaces and accents
// included; each embedded quote becomes '\'' (close, escaped quote, reopen), so it's becomes
// 'it'\''s'.
std::string ShellQuoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `environment`: "NAME=value" words put before the tool.
ToolRun RunTool(const Lines& args, const std::string& environment = {}) {
    // Leading NAME=value words set those variables for this one command only; with no environment
    // the command starts with a space, which the shell ignores.
    std::string command = environment + " " + ShellQuoted(NOTA_MAIL_TOOL);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    // Sends standard error into the same pipe, so error messages and status lines land in one
    // output string in the order they were printed.
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // When popen fails, the result keeps exitCode -1 and empty output, so the test's exit-code
    // check fails instead of the test crashing.
    if (pipe == nullptr) return run;
    // Reads in 4096-byte chunks until fread returns 0 at end of file, so the whole output is
    // collected before pclose waits for the child.
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    // pclose returns a wait status; a tool killed by a signal did not exit normally and is
    // reported as -1, which no test expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The status lines the tool printed, in order.
Lines StatusLines(const std::string& output) {
    // Splits on '\n' and keeps only lines containing " pms"; a final line without a newline is
    // still taken, because npos is replaced by the output's size, and a trailing newline adds no
    // empty line, because start reaches size and the loop ends.
    Lines out;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.find(" pms") != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// Stage lines a complete send must print in this order; the numbers jump from 5 to 9, so any line
// numbered 6 to 8 makes the comparison fail.
const Lines kFullSend = {"0 pmsStartProcess", "1 pmsConfigHeaders", "2 pmsAddingMimeParts",
                         "3 pmsLoginSMTP",    "4 pmsStartSends",    "5 pmsSendTo",
                         "9 pmsSendData",     "10 pmsLogoutSMTP",   "11 pmsDone"};

// Each test gets its own temporary directory, named from the process id and the test name, so
// concurrent test processes never share files; TearDown removes it along with anything written
// into it.
class MailTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("nota_mail_tool_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes `bytes` to a file of the test's own and returns its path.
    std::string File(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // Binary mode writes CR LF and high bytes unchanged; the temporary stream is flushed and
        // closed at the end of this statement, before the path is returned to the tool.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir_;
};

TEST_F(MailTool, DeliversBodiesAndAFileInEitherModeOverPlainOrImplicitTls) {
    struct Case {
        const char* name;
        FakeSmtpConfig::Security security;
        bool background;
    };
    // One case runs plain and blocking, the other implicit TLS and --background, so both security
    // modes and both run modes are covered in two runs.
    const Case cases[] = {{"plain, blocking", FakeSmtpConfig::Plain, false},
                          {"implicit TLS, background", FakeSmtpConfig::ImplicitTls, true}};
    // Bodies as the store's files hold them: Windows-1252, CR LF lines.
    const std::string text = File("aviso.txt", Ansi("Informações da venda 77\r\nCliente: Conceição\r\n"));
    const std::string html = File("aviso.html", Ansi("<p>Informações da venda 77</p>\r\n"));
    // The explicit length of 10 keeps the embedded NUL and the 0xff byte; built from the C string
    // alone, the content would stop at the NUL.
    const std::string pdf = File("nota 77.pdf", std::string("%PDF-1.4\0\xff", 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.security = c.security;
        // A fresh server for each case, so the AUTH, RCPT and message checks see only that case's
        // session.
        FakeSmtpServer server(config);
        Lines args = {"--host",
                      "127.0.0.1",
                      "--port=" + server.Port(),
                      "--user",
                      "ana",
                      "--password",
                      "s3nha",
                      "--from",
                      "loja@exemplo.com.br",
                      "--from-name",
                      "Loja Conceição",
                      "--to",
                      "João Gerente <gerente@exemplo.com.br>",
                      "--to",
                      "financeiro@exemplo.com.br;auditoria@exemplo.com.br",
                      "--subject",
                      "Cancelamento de Notas",
                      "--text",
                      text,
                      "--html",
                      html,
                      "--attach",
                      pdf};
        if (c.security == FakeSmtpConfig::ImplicitTls) args.push_back("--ssl");
        if (c.background) args.push_back("--background");

        const ToolRun run = RunTool(args);

        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(StatusLines(run.output), kFullSend);
        EXPECT_EQ(server.UsedTls(), c.security == FakeSmtpConfig::ImplicitTls);
        // Exactly one AUTH command, using the PLAIN mechanism, carrying the credentials given with
        // --user and --password.
        EXPECT_EQ(test::CommandsOf(server, "AUTH"), Lines{"AUTH PLAIN AGFuYQBzM25oYQ=="});
        EXPECT_EQ(test::CommandsOf(server, "RCPT"),
                  (Lines{"RCPT TO:<gerente@exemplo.com.br>", "RCPT TO:<financeiro@exemplo.com.br>",
                         "RCPT TO:<auditoria@exemplo.com.br>"}));
        const Lines messages = server.Messages();
        ASSERT_EQ(messages.size(), 1u);
        // The accented display name must be sent as an RFC 2047 encoded word (UTF-8, Q encoding,
        // '_' for space), with the address left as plain ASCII after it.
        EXPECT_NE(messages[0].find("From: =?UTF-8?Q?Loja_Concei=C3=A7=C3=A3o?= <loja@exemplo.com.br>"),
                  std::string::npos);
        // Both text parts are expected in UTF-8, starting with this byte order mark and keeping
        // their CR LF line ends.
        const std::string bom = "\xEF\xBB\xBF";
        // With an HTML body present, the attachment sits in multipart/related beside the HTML, not
        // in multipart/mixed as in the next test; an empty "defects" list means the parser found
        // nothing malformed.
        EXPECT_TRUE(test::PythonReads(
            messages[0],
            "{\"structure\":\"multipart/alternative(text/plain,multipart/related(text/html,application/pdf))\","
            "\"parts\":[{\"type\":\"text/plain\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
            "\"description\":\"Message text\",\"text\":" +
                Json(bom + "Informações da venda 77\r\nCliente: Conceição\r\n") +
                "},"
                "{\"type\":\"text/html\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
                "\"description\":\"HTML text\",\"text\":" +
                Json(bom + "<p>Informações da venda 77</p>\r\n") +
                "},"
                "{\"type\":\"application/pdf\",\"disposition\":\"attachment\",\"description\":\"nota 77.pdf\","
                "\"filename\":\"nota 77.pdf\",\"bytes_hex\":\"255044462d312e3400ff\"}],"
                "\"defects\":[]}"));
    }
}

// A file name in UTF-8, as this system writes it, arrives as the same name:
// the tool hands the component Windows-1252 like every other text.
TEST_F(MailTool, AnAttachmentKeepsItsAccentedName) {
    const std::string text = File("aviso.txt", "Venda 77\r\n");
    // The accented name and euro sign are in UTF-8 here; the expected description and filename
    // below must equal this same string.
    const std::string pdf = File("relatório ação €.pdf", "%PDF");
    FakeSmtpServer server(FakeSmtpConfig{});
    // Without --html the expected layout is multipart/mixed of the text and the attachment.
    const ToolRun run = RunTool({"--port", server.Port(), "--from", "loja@exemplo.com.br", "--to",
                                 "gerente@exemplo.com.br", "--text", text, "--attach", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Lines messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        test::PythonReads(messages[0],
                          "{\"structure\":\"multipart/mixed(text/plain,application/pdf)\","
                          "\"parts\":[{\"type\":\"text/plain\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
                          "\"description\":\"Message text\",\"text\":" +
                              Json("\xEF\xBB\xBFVenda 77\r\n") +
                              "},"
                              "{\"type\":\"application/pdf\",\"disposition\":\"attachment\",\"description\":" +
                              Json("relatório ação €.pdf") + ",\"filename\":" + Json("relatório ação €.pdf") +
                              ",\"bytes_hex\":\"25504446\"}],\"defects\":[]}"));
}

// The options that reproduce a store's set-up: copies, attempts, time-out
// and certificate checking.
TEST_F(MailTool, OptionsForReproducingAStoresSetUp) {
    const Lines base = {"--from", "loja@exemplo.com.br", "--to", "gerente@exemplo.com.br", "--subject", "teste"};
    // Appends the port and then the extra options to the shared base; `more` is taken by value, so
    // callers can pass braced lists.
    const auto with = [&](const FakeSmtpServer& server, Lines more) {
        Lines args = base;
        args.insert(args.end(), {"--port", server.Port()});
        args.insert(args.end(), more.begin(), more.end());
        return RunTool(args);
    };
    {
        SCOPED_TRACE("copies");
        FakeSmtpServer server(FakeSmtpConfig{});
        const ToolRun run =
            with(server, {"--cc", "Auditoria <auditoria@exemplo.com.br>", "--bcc", "dono@exemplo.com.br"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(test::CommandsOf(server, "RCPT"),
                  (Lines{"RCPT TO:<gerente@exemplo.com.br>", "RCPT TO:<auditoria@exemplo.com.br>",
                         "RCPT TO:<dono@exemplo.com.br>"}));
        ASSERT_EQ(server.Messages().size(), 1u);
        EXPECT_NE(server.Messages()[0].find("CC: \"Auditoria\" <auditoria@exemplo.com.br>\r\n"), std::string::npos);
        EXPECT_EQ(server.Messages()[0].find("dono@"), std::string::npos);
    }
    // The server refuses in its greeting, so every attempt fails; the connection count must equal
    // --attempts, showing each attempt opens a new connection and none are added.
    for (const int attempts : {1, 2}) {
        SCOPED_TRACE("attempts " + std::to_string(attempts));
        FakeSmtpConfig config;
        config.greeting = "554 5.3.2 busy\r\n";
        FakeSmtpServer server(config);
        EXPECT_EQ(with(server, {"--attempts", std::to_string(attempts)}).exitCode, 1);
        EXPECT_EQ(server.Connections(), attempts);
    }
    {
        SCOPED_TRACE("time-out");
        FakeSmtpConfig config;
        // With a server that never greets, the tool must give up after the --timeout value and
        // name the stage it was waiting in; --attempts 1 limits the run to one wait.
        config.greeting = test::kSilent;
        FakeSmtpServer server(config);
        const ToolRun run = with(server, {"--timeout", "300", "--attempts", "1"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("timed out waiting for the greeting"), std::string::npos) << run.output;
    }
    const std::string ca = test::TestTlsSetup().certificateFile;
    struct Verify {
        const char* name;
        Lines options;
        int exitCode;
    };
    // Without --verify any certificate is accepted; with it, success needs both the authority file
    // and an --sni name the certificate matches. The failing cases set --attempts 1 so they end
    // after one try.
    const Verify verifications[] = {
        {"not checked", {"--ssl"}, 0},
        {"checked, unknown authority", {"--ssl", "--verify", "--attempts", "1"}, 1},
        {"checked, authority and name given", {"--ssl", "--verify", "--ca", ca, "--sni", "localhost"}, 0},
        {"checked, wrong name", {"--ssl", "--verify", "--ca", ca, "--sni", "mail.example.com", "--attempts", "1"}, 1},
    };
    for (const Verify& v : verifications) {
        SCOPED_TRACE(v.name);
        FakeSmtpConfig config;
        config.security = FakeSmtpConfig::ImplicitTls;
        FakeSmtpServer server(config);
        const ToolRun run = with(server, v.options);
        EXPECT_EQ(run.exitCode, v.exitCode) << run.output;
        // A message is stored only on success, so a failed certificate check ends the session
        // before any data is sent.
        EXPECT_EQ(server.Messages().size(), v.exitCode == 0 ? 1u : 0u);
    }
}

// The relay's password without the command line: asked on the terminal
// (with echo off) for "--password" alone, read from a file, or from
// NOTA_SMTP_PASSWORD. The server sees the login with it each time.
TEST_F(MailTool, PasswordFromTheTerminalAFileOrTheEnvironment) {
    const std::string kLogin = "AUTH PLAIN AGFuYQBzM25oYQ==";  // ana / s3nha
    // The base has --user but no password; each case below supplies it a different way.
    const Lines base = {"--user",    "ana",  "--from", "loja@exemplo.com.br", "--to", "gerente@exemplo.com.br",
                        "--subject", "teste"};
    {
        SCOPED_TRACE("terminal");
        FakeSmtpServer server(FakeSmtpConfig{});
        // Unlike RunTool, the pseudo-terminal process takes the program path as its first
        // argument.
        Lines args = {NOTA_MAIL_TOOL, "--port", server.Port(), "--password"};
        args.insert(args.end(), base.begin(), base.end());
        // Running under a pseudo-terminal gives the tool a terminal to prompt on; echo is checked
        // as off before anything is typed.
        test::TPtyProcess tool(args);
        ASSERT_TRUE(tool.WaitFor("Password: ")) << tool.Output();
        EXPECT_FALSE(tool.Echoes());
        // The password must appear neither in the process's command line nor, after typing, in its
        // output.
        EXPECT_EQ(tool.CommandLine().find("s3nha"), std::string::npos) << tool.CommandLine();
        tool.Type("s3nha\n");
        EXPECT_EQ(tool.Wait(), 0) << tool.Output();
        EXPECT_EQ(tool.Output().find("s3nha"), std::string::npos) << "echoed: " << tool.Output();
        EXPECT_EQ(test::CommandsOf(server, "AUTH"), Lines{kLogin});
    }
    // The file has CR LF and a second line; the login must still equal kLogin, so only the first
    // line, without its line end, is used.
    const std::string file = File("senha", "s3nha\r\nsegunda linha\r\n");
    struct Case {
        const char* name;
        Lines options;
        std::string environment;
    };
    const Case cases[] = {
        {"file", {"--password-file", file}, ""},
        {"environment", {}, "NOTA_SMTP_PASSWORD=s3nha"},
        {"a file wins over the environment", {"--password-file", file}, "NOTA_SMTP_PASSWORD=outra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpServer server(FakeSmtpConfig{});
        Lines args = {"--port", server.Port()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), base.begin(), base.end());
        const ToolRun run = RunTool(args, c.environment);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(test::CommandsOf(server, "AUTH"), Lines{kLogin});
    }
    // No server is given; exit 2, the same code as argument errors in RefusesBadArguments, rather
    // than the send failure code 1.
    const ToolRun missing = RunTool({"--password-file", (dir_ / "nenhum").string(), "--to", "a@b.c"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("cannot read the password file"), std::string::npos) << missing.output;
}

// The standard library's SMTP server in a process of its own.
class SmtpSink {
public:
    // Spawns the Python SMTP script with the child's standard output on a pipe and reads only its
    // first line. If pipe or posix_spawn fails, pid_ stays -1; closing the parent's write end lets
    // read hit end of file when there is no writer, so the loop ends.
    explicit SmtpSink(const fs::path& dir) : dir_(dir) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = NOTA_SMTP_SINK;
        const std::string where = dir.string();
        char* argv[] = {const_cast<char*>(NOTA_PYTHON3), const_cast<char*>(script.c_str()),
                        const_cast<char*>(where.c_str()), nullptr};
        // environ passes this process's environment on to the child unchanged.
        if (posix_spawn(&pid_, NOTA_PYTHON3, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The first line is the port, or why there is none.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
        close(out[0]);
    }
    // Skipped when the spawn failed; otherwise SIGTERM, then waitpid reaps the child so it leaves
    // no zombie.
    ~SmtpSink() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    bool Running() const {
        return pid_ > 0 && !firstLine_.empty() && std::isdigit(static_cast<unsigned char>(firstLine_[0]));
    }
    const std::string& Port() const { return firstLine_; }
    // Reads a whole file from the sink's directory; a file that does not exist yields an empty
    // string, which fails the comparisons instead of throwing.
    std::string Saved(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    std::string firstLine_;
};

TEST_F(MailTool, DeliversThroughAnSmtpServerWeDidNotWrite) {
    const std::string text = File("aviso.txt", Ansi("Informações da venda 77\r\n"));
    const std::string html = File("aviso.html", Ansi("<p>Informações da venda 77</p>\r\n"));
    SmtpSink sink(dir_);
    if (!sink.Running()) GTEST_SKIP() << "no SMTP server in this Python: " << sink.Port();
    // Counts messages sent, so the test expects the sink to save the first as 1.env/1.eml and the
    // second as 2.*.
    int n = 0;
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "blocking");
        Lines args = {"--port",      sink.Port(),
                      "--from",      "loja@exemplo.com.br",
                      "--from-name", "Loja Conceição",
                      "--to",        "João Gerente <gerente@exemplo.com.br>",
                      "--to",        "financeiro@exemplo.com.br|auditoria@exemplo.com.br",
                      "--subject",   "Cancelamento de Notas",
                      "--text",      text,
                      "--html",      html};
        if (background) args.push_back("--background");

        const ToolRun run = RunTool(args);

        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(StatusLines(run.output), kFullSend);
        const std::string number = std::to_string(++n);
        // Expected envelope: the sender on the first line, then each recipient on its own line in
        // the order typed.
        EXPECT_EQ(sink.Saved(number + ".env"),
                  "loja@exemplo.com.br\ngerente@exemplo.com.br\nfinanceiro@exemplo.com.br\nauditoria@exemplo.com.br\n");
        const std::string bom = "\xEF\xBB\xBF";
        EXPECT_TRUE(
            test::PythonReads(sink.Saved(number + ".eml"),
                              "{\"structure\":\"multipart/alternative(text/plain,multipart/related(text/html))\","
                              "\"parts\":[{\"type\":\"text/plain\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
                              "\"description\":\"Message text\",\"text\":" +
                                  Json(bom + "Informações da venda 77\r\n") +
                                  "},"
                                  "{\"type\":\"text/html\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
                                  "\"description\":\"HTML text\",\"text\":" +
                                  Json(bom + "<p>Informações da venda 77</p>\r\n") +
                                  "}],"
                                  "\"defects\":[]}"));
    }
}

TEST_F(MailTool, AFailedSendPrintsTheErrorAndExitsNonZeroInEitherMode) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "blocking");
        // A fresh refusing port per mode; the connection is refused at login, so stages stop after
        // pmsLoginSMTP and jump to 12 pmsError.
        test::RefusingPort refusing;
        Lines args = {"--port", refusing.Port(),          "--from",    "loja@exemplo.com.br",
                      "--to",   "gerente@exemplo.com.br", "--subject", "teste"};
        if (background) args.push_back("--background");

        const ToolRun run = RunTool(args);

        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(StatusLines(run.output), (Lines{"0 pmsStartProcess", "1 pmsConfigHeaders", "2 pmsAddingMimeParts",
                                                  "3 pmsLoginSMTP", "12 pmsError"}));
        // The error text is matched exactly, including both newlines, so its wording and layout
        // are fixed.
        EXPECT_NE(run.output.find("SMTP Error: Unable to Login.\n10061 - Connection refused\n"), std::string::npos)
            << run.output;
    }
}

TEST_F(MailTool, RefusesBadArguments) {
    // Each case breaks one rule: an unknown option, --to with no value, no --to, a value given to
    // a flag, a non-numeric time-out, zero attempts, a value given to --verify, and a text file
    // that does not exist.
    const Lines cases[] = {{"--to", "a@exemplo.com.br", "--bogus"},
                           {"--to"},
                           {"--from", "loja@exemplo.com.br"},
                           {"--to", "a@exemplo.com.br", "--ssl=yes"},
                           {"--to", "a@exemplo.com.br", "--timeout", "soon"},
                           {"--to", "a@exemplo.com.br", "--attempts", "0"},
                           {"--to", "a@exemplo.com.br", "--verify=1"},
                           {"--to", "a@exemplo.com.br", "--text", (dir_ / "missing.txt").string()}};
    for (const Lines& args : cases) {
        // Traces each case by its last word, which in every case is the offending one or its
        // value.
        SCOPED_TRACE(args.back());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("usage: nota-mail"), std::string::npos);
        // No status lines means the arguments were rejected before the send began.
        EXPECT_TRUE(StatusLines(run.output).empty());
    }
}

}  // namespace
}  // namespace nota::test

namespace nota::test {
namespace {

// The Message-ID the tool printed for the message it sent.
std::string PrintedMessageId(const std::string& output) {
    const size_t at = output.find("Message-ID: <");
    if (at == std::string::npos) return "";
    const size_t end = output.find('>', at);
    return output.substr(at + 13, end - at - 13);
}

// Against the private Exim: a copy list with a name and a bare address
// reaches both; a refused password on a server that takes mail anyway still
// delivers, but the tool says so and exits 3.
TEST(MailToolMta, EveryRecipientTypedIsReachedAndARefusedLoginIsNamed) {
    const MtaSettings mta = MtaSettings::Read();
    // The test fails with kMtaSettingsMissing when the settings did not come from the environment.
    ASSERT_TRUE(mta.FromEnvironment) << kMtaSettingsMissing;
    // A wrong password on the open port; the Cc holds a named and a bare address joined by "; ",
    // and the From name is accented.
    const ToolRun run = RunTool({"--host",      mta.Host,
                                 "--port",      mta.OpenPort,
                                 "--user",      mta.User,
                                 "--password",  "errada",
                                 "--from",      "avisos@loja.test",
                                 "--from-name", "Loja São José",
                                 "--to",        "gerente@loja.test",
                                 "--cc",        "Gerente Ação <subgerente@loja.test>; auditor@loja.test",
                                 "--subject",   "Cópias",
                                 "--timeout",   "10000"});
    // Exit 3 marks a message delivered even though the login was refused; both the refusal with
    // its 535 code and the warning about a login without TLS must be printed.
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("login refused: 535"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("warning: the login went over a link without TLS"), std::string::npos) << run.output;
    const std::string id = PrintedMessageId(run.output);
    ASSERT_FALSE(id.empty()) << run.output;
    // The delivered copy is found by the printed Message-ID: To has an empty display name, the Cc
    // name is kept, and the envelope lists all three recipients in the order typed.
    EXPECT_TRUE(
        MtaDelivered(mta, id, 0,
                     "{\"from\":[[" + Json("Loja São José") +
                         ",\"avisos@loja.test\"]],"
                         "\"to\":[[\"\",\"gerente@loja.test\"]],"
                         "\"cc\":[[" +
                         Json("Gerente Ação") +
                         ",\"subgerente@loja.test\"],[\"\",\"auditor@loja.test\"]],"
                         "\"subject\":" +
                         Json("Cópias") +
                         ","
                         "\"envelope_to\":[\"gerente@loja.test\",\"subgerente@loja.test\",\"auditor@loja.test\"]}"));

    // The right password over implicit TLS: exit 0, nothing to warn about
    // but the unchecked certificate, whose fingerprint is shown.
    const ToolRun good = RunTool({"--host", mta.Host, "--port", mta.TlsPort, "--ssl", "--user", mta.User, "--password",
                                  mta.Password, "--from", "avisos@loja.test", "--to", "gerente@loja.test", "--subject",
                                  "Senha certa", "--timeout", "10000"});
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_EQ(good.output.find("login refused"), std::string::npos) << good.output;
    // With an unchecked certificate, the output must show its sha256 fingerprint.
    EXPECT_NE(good.output.find("certificate: sha256:"), std::string::npos) << good.output;
}

}  // namespace
}  // namespace nota::test
