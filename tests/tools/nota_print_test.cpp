// nota-print run as a program, as support staff run it: to a port file, to
// the private spooler's queue, to text and PDF, and the failures that must
// end in a message and a non-zero exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/print_listener.h"
#include "textprint/textprint_test_support.h"

// The expected printer bytes below are split where a hex escape would take
// the next letter as one of its digits ("\x1b" "E"); the formatter would put
// every piece on a line of its own, so it leaves this file as written.
// clang-format off
namespace nota::test {
namespace {

using test::ReadFile;
using test::Show;

struct Result {
    int code = -1;
    std::string out, err;
};

// Runs the tool through the shell with stderr sent to a temporary file, reads stdout until the
// pipe closes, then takes the exit code from pclose. The arguments are pasted in unquoted, so a
// path with a space would split into two words.
Result RunTool(const std::string& args) {
    const std::string errFile = test::TempPath("tool.err");
    std::string command = std::string(NOTA_PRINT_TOOL) + " " + args + " 2>" + errFile;
    Result r;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the tool to end and returns its wait status. A tool ended by a signal
    // leaves code at -1, which no test expects.
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, so the tool has finished writing to the file.
    r.err = ReadFile(errFile);
    ::unlink(errFile.c_str());
    return r;
}

// A report whose header differs from this one fails with "Formato do arquivo é inválido", as the
// failure cases below show.
const std::string kHeader = Ansi("<< TextPrinter 3.0 - Quorvent Informática >>\r\n"
                                 "<< ESTE  ARQUIVO NÃO DEVE SER EDITADO >>\r\n");
// Going by the expected output below, each entry line starts with four digits of page, three of
// row and three of column. So "0001003005016Ttotal" puts "total" on page 1, row 3, column 5: two
// line breaks after "Ação", then four spaces.
const std::string kReport = kHeader + "000003\r\nCupom 9\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n" +
                            Ansi("0001001001016TAção\r\n0001003005016Ttotal\r\n0002001001016Tpágina dois\r\n");
// The bytes the tool is expected to send before any text when no model is given.
const std::string START = "\x1b" "2" "\x1b" "CB" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x12\x1bP";

class NotaPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        report = test::TempPath("cupom.RTX");
        // Written in binary so the \r\n line ends reach the file unchanged.
        std::ofstream(report, std::ios::binary) << kReport;
        out = test::TempPath("saida");
    }
    void TearDown() override {
        ::unlink(report.c_str());
        ::unlink(out.c_str());
    }
    std::string report, out;
};

TEST_F(NotaPrintTest, PrintsToAPortFileByteForByte) {
    Result r = RunTool(report + " --port " + out);
    EXPECT_EQ(r.code, 0) << r.err;
    // A form feed (\x0c) ends each page, and the two lines between "Ação" and "total" come from
    // its row 3.
    EXPECT_EQ(Show(ReadFile(out)),
              Show(START + "A\x87\xc6o\r\n\r\n    total\x0c" + "p\xa0gina dois\x0c" "\x1b@"));
    // The tool also reports on stdout how many pages it sent and where.
    EXPECT_NE(r.out.find("2 pages sent to " + out), std::string::npos) << r.out;
}

TEST_F(NotaPrintTest, PageRangeCopiesAndModel) {
    Result r = RunTool(report + " --port " + out + " --pages 2-2 --copies 2 --model rima");
    EXPECT_EQ(r.code, 0) << r.err;
    // The "rima" model starts with other bytes and prints the accented page text without its
    // accent. "--pages 2-2" keeps only page 2, and "--copies 2" repeats it.
    const std::string rima = "\x1b" "2" "\x1b" "CB" "\x1e" "0\x1b" "5\x1b" "F\x1b-0" "\x1e" "0";
    EXPECT_EQ(Show(ReadFile(out)), Show(rima + "pagina dois\x0c" "pagina dois\x0c" "\x1b@"));
}

TEST_F(NotaPrintTest, ConvertsToTextPrinterStreamAndPdf) {
    Result t = RunTool(report + " --txt " + out);
    EXPECT_EQ(t.code, 0) << t.err;
    std::string text = Ansi("Ação\r\n\r\n    total\r\n");
    for (int i = 4; i <= 66; ++i) text += "\r\n";
    EXPECT_EQ(Show(ReadFile(out)), Show(text + Ansi("página dois\r\n")));

    Result prn = RunTool(report + " --prn " + out + " --model hp");
    EXPECT_EQ(prn.code, 0) << prn.err;
    // Only the first eight bytes of the hp stream are checked.
    EXPECT_EQ(ReadFile(out).substr(0, 8), "\x1b&l6D\x1b&l");

    const std::string pdf = out + ".pdf";
    Result p = RunTool(report + " --pdf " + pdf);
    EXPECT_EQ(p.code, 0) << p.err;
    // pdftotext with "-" writes the PDF's text to stdout.
    FILE* f = ::popen(("pdftotext '" + pdf + "' -").c_str(), "r");
    std::string got;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) got.append(buf, n);
    ::pclose(f);
    ::unlink(pdf.c_str());
    EXPECT_NE(got.find("Ação"), std::string::npos) << got;
    // Page 1's text must come before page 2's.
    EXPECT_LT(got.find("total"), got.find("página dois"));
}

TEST_F(NotaPrintTest, FailuresGiveAMessageAndANonZeroExit) {
    // The port file from an earlier case is rewritten with another header, so it can serve as a
    // report in an invalid format.
    std::ofstream(out, std::ios::binary) << "<< TextPrinter 2.0 >>\r\n";
    const std::string shortReport = test::TempPath("curto.RTX");
    std::ofstream(shortReport, std::ios::binary)
        << kHeader + "000009\r\nX\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n0001001001016Tx\r\n";
    struct Case {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"", 1, "no report file given"},
        {report + " --copies 0", 1, "--copies takes 1 to 999"},
        {report + " --pages 3-1", 1, "--pages takes A-B"},
        {report + " --model matricial", 1, "unknown model: matricial"},
        {"/nao/existe.RTX --port " + out + ".x", 2, "Erro na abertura do arquivo... Arquivo: /nao/existe.RTX"},
        {out + " --port " + out + ".x", 2, "Formato do arquivo é inválido..."},
        {shortReport + " --port " + out + ".x", 2, "Erro no controle"},
        {report + " --port /nao/existe/lp0", 2, "Erro #03 - I/O 2 /nao/existe/lp0"},
        {report + " --prn " + out + ".x --model grafico", 2, "o modo gráfico não esta disponível"},
    };
    // Usage errors end with code 1 and failures while running end with code 2. Each case also
    // needs its message somewhere in stderr.
    for (const auto& c : cases) {
        Result r = RunTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    ::unlink(shortReport.c_str());
    ::unlink((out + ".x").c_str());
}

// Run as root with its output in /tmp, a link planted there must not make
// the tool overwrite the file it points at: each output refuses it, and the
// link and that file stay as they were.
TEST_F(NotaPrintTest, OutputsNeverFollowALinkAtTheirPath) {
    const std::string victim = test::TempPath("protegido");
    std::ofstream(victim) << "conteudo original";
    const std::string link = test::TempPath("saida_link");
    for (const char* option : {"--port", "--prn", "--txt", "--pdf"}) {
        SCOPED_TRACE(option);
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        const Result r = RunTool(report + " " + option + " " + link);
        EXPECT_EQ(r.code, 2) << r.err;
        // readlink does not add a terminator; the zeroed buffer and the size minus one keep the
        // string ended.
        char target[512] = {};
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0) << "the link is still there";
        EXPECT_EQ(std::string(target), victim);
        EXPECT_EQ(ReadFile(victim), "conteudo original");
    }
    ::unlink(link.c_str());
    ::unlink(victim.c_str());
}

// These use the private spooler (scripts/cups.sh).
class NotaPrintSpoolerTest : public NotaPrintTest {
protected:
    // Fails rather than skips without the spooler's variables. The base SetUp runs only after the
    // check, so a failed check creates no temporary files.
    void SetUp() override {
        if (!std::getenv("CUPS_SERVER") || !std::getenv("NOTA_PRINT_PORT"))
            GTEST_FAIL() << "the private spooler is not running: run through scripts/test.sh";
        NotaPrintTest::SetUp();
    }
};

TEST_F(NotaPrintSpoolerTest, ListsTheSpoolersPrinters) {
    Result r = RunTool("--list");
    EXPECT_EQ(r.code, 0) << r.err;
    // The default queue is marked with "*", followed by a tab and its device address on the
    // listener's port.
    EXPECT_NE(r.out.find("* nota-raw\tsocket://127.0.0.1:" + std::string(std::getenv("NOTA_PRINT_PORT"))),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  nota-rejeita\t"), std::string::npos) << r.out;
}

TEST_F(NotaPrintSpoolerTest, PrintsToTheDefaultQueueByteForByte) {
    // The listener is made before the tool runs, so it is already listening when the spooler sends
    // the job.
    test::TPrintListener printer(std::atoi(std::getenv("NOTA_PRINT_PORT")));
    Result r = RunTool(report);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string got;
    ASSERT_TRUE(printer.Receive(got, 30000));
    // Compared with the port test, the line breaks arrive here as "\n\r" rather than "\r\n".
    EXPECT_EQ(Show(got), Show(START + "A\x87\xc6o\n\r\n\r    total\x0c" + "p\xa0gina dois\x0c" "\x1b@"));
}

TEST_F(NotaPrintSpoolerTest, UnknownOrRefusingPrinterFails) {
    Result unknown = RunTool(report + " --printer nao-existe");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown printer: nao-existe"), std::string::npos) << unknown.err;
    Result refusing = RunTool(report + " --printer nota-rejeita");
    EXPECT_EQ(refusing.code, 2);
    // Only the message prefix is checked for the queue that refuses jobs.
    EXPECT_NE(refusing.err.find("nota-print: Error "), std::string::npos) << refusing.err;
}

}  // namespace
}  // namespace nota::test
// clang-format on
