// The port channel's byte streams, byte for byte: what a character printer
// receives for a job. The port is a file here; a printer sees the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "support/error_of.h"
#include "textprint/printer_output.h"
#include "textprint_test_support.h"

// The expected printer bytes below are split where a hex escape would take
// the next letter as one of its digits ("\x1b" "E"); the formatter would put
// every piece on a line of its own, so it leaves this file as written.
// clang-format off
namespace nota::test {
namespace {

using test::ReadFile;
using test::Show;
using test::TRecordingUi;

// Byte pieces that the cases join into expected streams, in the order the printer receives them.
const std::string CRLF = "\r\n";
const std::string FF = "\x0c";
const std::string INIT = "\x1b@";
// RESET is part of the start string, and it is sent again after each formatted entry to bring the
// printer back to the page's own settings before the next text.
const std::string RESET = "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0";
const std::string CPI10 = "\x12\x1bP";
const std::string CPI20 = "\x1bM\x1b\x0f";
const std::string BOLD = "\x1b" "E";
// Epson, 66 lines of 1/6 inch, 10 cpi.
const std::string START = "\x1b" "2" "\x1b" "CB" + RESET + CPI10;

// Each test sends one job through Print: Abrir, the entries, then Fechar, which writes the whole
// stream to the port file that the test reads back.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The job is shared by the whole process, so entries or an open or aborted flag left by an
        // earlier test would change the bytes.
        test::ResetJob();
        // Fixed format settings keep values formatted by the engine, such as ImpValor's, the same
        // on every host.
        SetFormatSettings(BrazilianFormatSettings());
        // The name carries the process id, so parallel runs do not share one port file. The unlink
        // below removes a stale file from an earlier run.
        port = test::TempPath("port.prn");
        ::unlink(port.c_str());
        tp.SetUi(&ui);
        tp.PortaComunicacao = port;
        // The port here is a plain file, so the parallel-port status check is skipped. Tests that
        // exercise it turn it back on.
        tp.TestarPorta = false;
        // Counts completed runs. Finished jobs expect 1; failed, refused or aborted runs expect 0.
        tp.OnAfterPrint = [this](TTextPrinter*) { ++afterPrint; };
    }
    // Removes the port file so the next test starts without it, and the cancel test can check that
    // nothing was written.
    void TearDown() override { ::unlink(port.c_str()); }

    // Abrir must succeed before entries are added. The port is written only during Fechar. If the
    // port file was never created, ReadFile returns an empty string.
    std::string Print(const std::function<void()>& fill) {
        EXPECT_TRUE(tp.Abrir());
        fill();
        EXPECT_TRUE(tp.Fechar());
        return ReadFile(port);
    }

    TRecordingUi ui;
    TTextPrinter tp;
    std::string port;
    int afterPrint = 0;
};

// configure runs before Abrir and may be null for the defaults. fill runs between Abrir and
// Fechar. expected is the whole stream, start string to final bytes.
struct StreamCase {
    const char* name;
    std::function<void(TTextPrinter&)> configure;
    std::function<void(TTextPrinter&)> fill;
    std::string expected;
};

class StreamCases : public StreamTest, public ::testing::WithParamInterface<StreamCase> {};

// Runs every StreamCase through the same fixture: configure, print, then compare the bytes and the
// after-print count.
TEST_P(StreamCases, BytesSentToThePort) {
    const StreamCase& c = GetParam();
    // Settings such as page size or model must be in place before Abrir starts the job.
    if (c.configure) c.configure(tp);
    std::string got = Print([&] { c.fill(tp); });
    // Both sides go through Show, so a mismatch prints control bytes as <n> instead of raw bytes.
    EXPECT_EQ(Show(got), Show(c.expected));
    // A complete run, even an empty one, fires OnAfterPrint exactly once.
    EXPECT_EQ(afterPrint, 1);
}

// A fill that adds no entries, used by the empty-job cases.
auto Nothing = [](TTextPrinter&) {};

INSTANTIATE_TEST_SUITE_P(
    Port, StreamCases,
    ::testing::Values(
        StreamCase{"start string, 20 cpi page of one line",
                   [](TTextPrinter& t) {
                       // With 20 cpi as the default size, CPI20 follows RESET in the start string
                       // in place of CPI10.
                       t.FonteTamanhoPadrao = TSize::S20cpp;
                       // A one-line page changes the page-length byte after "\x1b" "C" from
                       // START's to \x01.
                       t.TamanhoQteLinhas = 1;
                   },
                   [](TTextPrinter& t) { t.Imp(1, 1, "x"); },
                   "\x1b" "2" "\x1b" "C\x01" + RESET + CPI20 + "x" + FF + INIT},
        StreamCase{"entry on line 3 column 5", nullptr, [](TTextPrinter& t) { t.Imp(3, 5, "ABC"); },
                   START + CRLF + CRLF + "    ABC" + FF + INIT},
        StreamCase{"two entries on a line, the second left of the first's end", nullptr,
                   [](TTextPrinter& t) {
                       // After "ABCDEF" the head is at column 7. The next entry starts at column
                       // 3, so the engine goes back 7 - 3 = 4 backspaces instead of starting a new
                       // line.
                       t.Imp(1, 1, "ABCDEF");
                       // Entries on one line may overlap: the second one overprints the first's C
                       // and D.
                       t.Imp(1, 3, "xy");
                   },
                   START + "ABCDEF\b\b\b\bxy" + FF + INIT},
        StreamCase{"10 cpi on a 20 cpi page: the column stays",
                   [](TTextPrinter& t) { t.FonteTamanhoPadrao = TSize::S20cpp; },
                   [](TTextPrinter& t) {
                       // Flag 16 sends CPI10 for this entry only. After "AB" the engine backspaces
                       // two to return to column 1, then restores the page size with RESET and
                       // CPI20.
                       t.ImpF(1, 1, "AB", 16);
                       // Column 3 is counted on the page's 20 cpi grid, so two spaces reach it
                       // from column 1, whatever size the previous entry used.
                       t.Imp(1, 3, "C");
                   },
                   "\x1b" "2" "\x1b" "CB" + RESET + CPI20 + CPI10 + "AB\b\b" + RESET + CPI20 + "  C" + FF + INIT},
        StreamCase{"bold in the default size: the column advances", nullptr,
                   [](TTextPrinter& t) {
                       // Flag 1 adds BOLD and flag 16 adds CPI10. On a 10 cpi page, "Ne" ends
                       // exactly at column 3, so "o" follows with no spaces or backspaces.
                       t.ImpF(1, 1, "Ne", 1 | 16);
                       t.Imp(1, 3, "o");
                   },
                   START + CPI10 + BOLD + "Ne" + RESET + CPI10 + "o" + FF + INIT},
        StreamCase{"bold alone: no size code", nullptr, [](TTextPrinter& t) { t.ImpF(1, 2, "N", 1); },
                   START + " " + BOLD + "N" + RESET + CPI10 + FF + INIT},
        StreamCase{"centred entry", nullptr, [](TTextPrinter& t) { t.ImpCentralizado(2, 40, "TOTAL", 0); },
                   START + CRLF + std::string(37, ' ') + "TOTAL" + FF + INIT},
        StreamCase{"a page without entries still gets its form feed", nullptr,
                   [](TTextPrinter& t) {
                       // The second NovaPagina leaves page 2 without entries. It still gets its
                       // form feed, so "tres" lands on page 3.
                       t.Imp(1, 1, "um");
                       t.NovaPagina();
                       t.NovaPagina();
                       t.Imp(2, 1, "tres");
                   },
                   START + "um" + FF + FF + CRLF + "tres" + FF + INIT},
        StreamCase{"PaginaFinal 9999 stops at the last page with entries", nullptr,
                   [](TTextPrinter& t) {
                       // PaginaFinal stays at its default of 9999, yet output ends after page 2,
                       // the last page with entries.
                       t.Imp(1, 1, "a");
                       t.NovaPagina();
                       t.Imp(1, 1, "b");
                   },
                   START + "a" + FF + "b" + FF + INIT},
        StreamCase{"page range 2..3 in two copies",
                   [](TTextPrinter& t) {
                       // Only pages 2 and 3 are sent, once per copy. START comes once at the front
                       // and INIT once at the end, not once per copy.
                       t.PaginaInicial = 2;
                       t.PaginaFinal = 3;
                       t.NumerodeCopias = 2;
                   },
                   [](TTextPrinter& t) {
                       t.Imp(1, 1, "p1");
                       t.NovaPagina();
                       t.Imp(1, 1, "p2");
                       t.NovaPagina();
                       t.Imp(1, 1, "p3");
                   },
                   START + "p2" + FF + "p3" + FF + "p2" + FF + "p3" + FF + INIT},
        StreamCase{"custom codes with junk tokens",
                   [](TTextPrinter& t) {
                       // The custom model takes its codes from ImpressoraPersonalizada as decimal
                       // numbers separated by spaces.
                       t.Impressora = TModelo::Personalizado;
                       // This gives the bytes 27, 64 and 44. The extra space and the token x are
                       // skipped, and 300 comes out as 300 - 256 = 44, a comma.
                       t.ImpressoraPersonalizada.Negrito = "27  64 x 300";
                       t.ImpressoraPersonalizada.Reset = "27 82";
                       t.ImpressoraPersonalizada.Normal10 = "18";
                       // An empty Inicializar leaves the stream ending at the form feed, with no
                       // bytes after it.
                       t.ImpressoraPersonalizada.Inicializar = "";
                   },
                   [](TTextPrinter& t) { t.ImpF(1, 1, "B", 1 | 16); },
                   "\x1b" "2" "\x1b" "CB" "\x1bR" "\x12" "\x12" "\x1b@," "B" "\x1bR" "\x12" + FF},
        StreamCase{"raw control codes and box letters from a loaded report", nullptr,
                   [](TTextPrinter& t) {
                       // Entries added in their stored string form. The letter after the fixed
                       // header picks the kind: C sends its decimal numbers as bytes, T its text
                       // unchanged.
                       TextJob().entries.Add("0001001001016C27 64");
                       TextJob().entries.Add("0001001001016Ta-b");
                       TextJob().entries.Add("0001002001016Ba-b");
                   },
                   START + "\x1b@" + "a-b" + CRLF + "\xda\xc4\xbf" + FF + INIT},
        StreamCase{"accents for the printer's code page", nullptr,
                   [](TTextPrinter& t) { t.Imp(1, 1, Ansi("Ação Ç é")); },
                   START + "A\x87\xc6o \x80 \x82" + FF + INIT},
        StreamCase{"accents stripped for a Rima", [](TTextPrinter& t) { t.Impressora = TModelo::Rima; },
                   [](TTextPrinter& t) { t.Imp(1, 1, Ansi("Ação")); },
                   "\x1b" "2" "\x1b" "CB" "\x1e" "0\x1b" "5\x1b" "F\x1b-0" "\x1e" "0" "Acao" + FF + INIT},
        // An empty job would count as 9999 pages; it prints one empty page.
        StreamCase{"an empty job prints a single empty page", nullptr, Nothing, START + FF + INIT},
        StreamCase{"an empty job in two copies", [](TTextPrinter& t) { t.NumerodeCopias = 2; }, Nothing,
                   START + FF + FF + INIT}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(StreamTest, IdenticalEntriesArePrintedTwiceAndLinesComeOutSorted) {
    std::string got = Print([&] {
        tp.Imp(3, 1, "c");
        tp.Imp(1, 1, "a");
        tp.Imp(1, 1, "a");
    });
    EXPECT_EQ(Show(got), Show(START + "a\ba" + CRLF + CRLF + "c" + FF + INIT));
}

// A receipt longer than the page-length command can say: every item must
// reach the paper, with no wrapped-round length cutting the page short.
TEST_F(StreamTest, ReceiptOfThreeHundredItemsPrintsEveryItem) {
    // 650 lines is longer than the page-length command can state, so the start string at 194
    // leaves that command out.
    tp.TamanhoQteLinhas = 650;
    tp.TamanhoQteColunas = 48;
    std::string got = Print([&] {
        for (int i = 1; i <= 300; ++i) {
            tp.Imp(2 * i, 1, "ITEM " + std::to_string(i));
            // Each item takes two lines: its name on the even line and its formatted value on the
            // next odd line, at column 30.
            tp.ImpValor(2 * i + 1, 30, "#,##0.00", i * 1.5, 0);
        }
        tp.Imp(640, 1, "TOTAL");
    });
    // START without its "\x1b" "C" page-length part.
    const std::string start = "\x1b" "2" + RESET + CPI10;
    ASSERT_EQ(Show(got.substr(0, start.size())), Show(start));
    size_t at = 0;
    // Each search starts where the last one matched, so the items must appear in order, not just
    // be present.
    for (int i = 1; i <= 300; ++i) {
        at = got.find("ITEM " + std::to_string(i) + "\r\n", at);
        ASSERT_NE(at, std::string::npos) << "item " << i;
    }
    EXPECT_NE(got.find("TOTAL" + FF + INIT), std::string::npos);
    size_t lineEnds = 0;
    for (size_t p = got.find(CRLF); p != std::string::npos; p = got.find(CRLF, p + 2)) ++lineEnds;
    EXPECT_EQ(lineEnds, 639u);
}

// Abrir still succeeds, because the port is opened only when Fechar sends the job.
TEST_F(StreamTest, PortThatCannotBeOpenedIsErrorThreeAndNothingIsReportedPrinted) {
    tp.PortaComunicacao = "/nao/existe/LPT9.prn";
    std::vector<std::string> erros;
    // OnErro receives the message in the engine's 8-bit encoding, so it is converted to compare
    // with UTF-8 literals.
    tp.OnErro = [&](TTextPrinter*, const AnsiString& m) { erros.push_back(Cp1252ToUtf8(m)); };
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_FALSE(tp.Fechar());
    ASSERT_EQ(erros.size(), 1u);
    // The message holds the error number (2, no such file) and the port path twice, the second
    // time with the system's error text.
    EXPECT_EQ(erros[0],
              "Erro #03 - I/O 2 /nao/existe/LPT9.prn - /nao/existe/LPT9.prn: dispositivo ou pasta não encontrado");
    // No progress dialog appears and OnAfterPrint does not fire when the port never opened.
    EXPECT_EQ(afterPrint, 0);
    EXPECT_TRUE(ui.progressOpened.empty());
}

TEST_F(StreamTest, PrinterThatFailsMidJobEndsTheRunWithErrorThree) {
    // Opening /dev/full succeeds, but each write fails with error 28, no space left, so the
    // failure comes in the middle of the run.
    tp.PortaComunicacao = "/dev/full";   // opens, then refuses every byte
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    // Here Fechar throws ETextPrinterError instead of returning false. ErrorOf catches it and
    // yields its message.
    const std::string error = Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { tp.Fechar(); }));
    // rfind at position 0 is a prefix test: the message starts with error 3, I/O 28 and the port.
    EXPECT_EQ(error.rfind("Erro #03 - I/O 28 /dev/full", 0), 0u) << error;
    EXPECT_EQ(afterPrint, 0);
    // Raised, the failure still ends the job: the next one opens.
    EXPECT_FALSE(TextJob().open);
    // The entries are cleared as well, so the failed job leaves nothing behind for the next one.
    EXPECT_TRUE(Entries().empty());
    // The error reaches the caller only by the exception, not through the UI's messages.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StreamTest, PortNamesMapOntoLinuxDevices) {
    // LPT1 maps to the USB printer device when it exists, otherwise to /dev/lp0. The expectation
    // is computed the same way so the test passes on either machine.
    const std::string lpt1 = ::access("/dev/usb/lp0", F_OK) == 0 ? "/dev/usb/lp0" : "/dev/lp0";
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"LPT1", lpt1}, {"lpt1:", lpt1}, {"PRN", lpt1}, {"COM1", "/dev/ttyS0"}, {"com2:", "/dev/ttyS1"},
        {"LPT10", "LPT10"}, {"relatorio.prn", "relatorio.prn"}, {"/dev/usb/lp3", "/dev/usb/lp3"},
    };
    // Case and a trailing colon are ignored. COM n maps to ttyS n - 1. Names that match no known
    // port, such as LPT10, file names or full paths, pass through unchanged.
    for (const auto& c : cases) EXPECT_EQ(PortDevicePath(c.name), c.path) << c.name;
}

TEST_F(StreamTest, BeforePrintCanCancelTheRun) {
    // Setting continuar to false in OnBeforePrint refuses the whole run before the port is
    // touched.
    tp.OnBeforePrint = [](TTextPrinter*, bool& continuar) { continuar = false; };
    Print([&] { tp.Imp(1, 1, "x"); });
    EXPECT_NE(::access(port.c_str(), F_OK), 0);   // the port was never opened
    // A refused run does not count as printed.
    EXPECT_EQ(afterPrint, 0);
}

TEST_F(StreamTest, CancelInTheProgressDialogStopsAtTheNextEntryAndStillEndsTheDocument) {
    int cancels = 0;
    tp.OnCancel = [&](TTextPrinter*) { ++cancels; };
    // CancelRequested turns true once two progress steps have been made.
    ui.cancelAfterSteps = 2;
    std::string got = Print([&] {
        tp.Imp(1, 1, "a");
        tp.Imp(2, 1, "b");
        tp.Imp(3, 1, "c");
    });
    // Only "a" is sent before the cancel takes effect. The document still ends with INIT, but
    // there is no form feed after the cut-off page.
    EXPECT_EQ(Show(got), Show(START + "a" + INIT));
    EXPECT_EQ(cancels, 1);
    // Unlike a refused or failed run, a cancelled run still fires OnAfterPrint once.
    EXPECT_EQ(afterPrint, 1);
    ASSERT_EQ(ui.progressOpened.size(), 1u);
    EXPECT_EQ(ui.progressOpened[0].caption, "Imprimindo");
    // The progress maximum is the number of entries, three here.
    EXPECT_EQ(ui.progressOpened[0].maximum, 3);
}

// The parallel port status: Linux has no reader by default, so the test
// passes; with a reader the Abort/Retry question runs as on a real port.
class ScriptedStatus : public IPortStatusReader {
public:
    // Stands in for the parallel-port status reader, returning the scripted values one per read.
    explicit ScriptedStatus(std::vector<int> statuses) : statuses_(std::move(statuses)) {}
    int ReadStatus(const AnsiString&) override {
        ++reads;
        // Once the script runs out, every read returns 0x90, the value the retry test uses to let
        // the run go on.
        if (statuses_.empty()) return 0x90;
        int s = statuses_.front();
        statuses_.erase(statuses_.begin());
        return s;
    }
    // No wait between reads, so retry loops run at once.
    void Pause() override {}
    // Counts status reads, so a test can check how many times the port was polled.
    int reads = 0;

private:
    std::vector<int> statuses_;
};

TEST_F(StreamTest, PortTestAsksAbortOrRetryUntilThePrinterIsReady) {
    // Eleven reads of 0x38, exactly what one full printer test consumes, as the count at 296
    // shows.
    ScriptedStatus status(std::vector<int>(11, 0x38));
    tp.SetPortStatusReader(&status);
    tp.PortaComunicacao = "LPT1";
    tp.TestarPorta = true;
    // Every read stays at 0x38, so the test fails, with the message given at 295.
    EXPECT_FALSE(tp.TestarImpressora("LPT1"));
    EXPECT_EQ(tp.MensagemPorta(), "Impressora Sem Papel");
    EXPECT_EQ(status.reads, 11);
    // A serial port's status cannot be read. The test passes by default but leaves a message
    // saying so.
    EXPECT_TRUE(tp.TestarImpressora("COM1"));
    EXPECT_EQ(Cp1252ToUtf8(tp.MensagemPorta()), "Não é possível testar impressora em COM1");
}

TEST_F(StreamTest, AbortAtThePortQuestionDiscardsTheJob) {
    // Every read is 0x20. With no retry answers queued, AskRetry answers Abort.
    ScriptedStatus status(std::vector<int>(30, 0x20));
    tp.SetPortStatusReader(&status);
    tp.PortaComunicacao = "LPT1";
    tp.TestarPorta = true;
    int cancels = 0;
    tp.OnCancel = [&](TTextPrinter*) { ++cancels; };
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    // Fechar still returns true after Abort, but the job is marked aborted, OnCancel fires once
    // and nothing counts as printed.
    EXPECT_TRUE(tp.Fechar());
    // The question is asked once, with the status's message, and Abort ends the polling.
    EXPECT_EQ(ui.retryQuestions, std::vector<std::string>{"Impressora Desligada"});
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(TextJob().aborted);
    EXPECT_EQ(afterPrint, 0);
}

TEST_F(StreamTest, RetryAtThePortQuestionGoesOnOnceThePrinterIsReady) {
    std::vector<int> statuses(11, 0x38);   // out of paper for one whole test...
    statuses.push_back(0x90);              // ...then ready
    ScriptedStatus status(statuses);
    tp.SetPortStatusReader(&status);
    tp.PortaComunicacao = "LPT1";
    tp.TestarPorta = true;
    // One Retry answer. After it, the twelfth read returns 0x90 and the run continues.
    ui.retryAnswers = {true};
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    // The run went on to open the port itself: this machine has no printer
    // on LPT1, which is the port error, not a crash.
    const std::string error = Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { tp.Fechar(); }));
    // Only one question was asked, so the ready status ended the retry loop.
    EXPECT_EQ(ui.retryQuestions, std::vector<std::string>{"Impressora Sem Papel"});
    EXPECT_FALSE(TextJob().aborted);
    EXPECT_EQ(error.rfind("Erro #03 - I/O ", 0), 0u) << error;
    // The port error shows LPT1 mapped onto a /dev/ path, as PortDevicePath does.
    EXPECT_NE(error.find(" LPT1 - /dev/"), std::string::npos) << error;
}

}  // namespace
}  // namespace nota::test
// clang-format on
