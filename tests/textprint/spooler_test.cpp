// The spooler channel against a real, private CUPS (scripts/cups.sh): a raw
// queue whose printer is this test's listener, and a queue that refuses jobs.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/print_listener.h"
#include "textprint/printers.h"
#include "support/error_of.h"
#include "textprint_test_support.h"

// The expected printer bytes below are split where a hex escape would take
// the next letter as one of its digits ("\x1b" "E"); the formatter would put
// every piece on a line of its own, so it leaves this file as written.
// clang-format off
namespace nota::test {
namespace {

using test::Show;
using test::TRecordingUi;

const std::string FF = "\x0c";
const std::string INIT = "\x1b@";
const std::string START = "\x1b" "2" "\x1b" "CB" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x12\x1bP";

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("CUPS_SERVER").empty() || Env("NOTA_PRINT_PORT").empty())
            GTEST_FAIL() << "the private spooler is not running: run through scripts/test.sh "
                            "(or export what `scripts/cups.sh start` prints)";
        queue = Env("NOTA_CUPS_QUEUE");
        port = std::atoi(Env("NOTA_PRINT_PORT").c_str());
        // A job left behind by an earlier failure must not reach our listener.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, nullptr, CUPS_JOBID_ALL, 1);
        test::ResetJob();
        SetFormatSettings(BrazilianFormatSettings());
        SelectPrinter("");
        tp.SetUi(&ui);
        tp.UsaGerenciadorImpr = true;
        tp.OnAfterPrint = [this](TTextPrinter*) { ++afterPrint; };
    }

    std::string LastJobTitle() {
        cups_job_t* jobs = nullptr;
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
        std::string title;
        int newest = 0;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id > newest) {
                newest = jobs[i].id;
                title = jobs[i].title ? jobs[i].title : "";
            }
        cupsFreeJobs(n, jobs);
        return title;
    }

    TRecordingUi ui;
    TTextPrinter tp;
    std::string queue;
    int port = 0;
    int afterPrint = 0;
};

TEST_F(SpoolerTest, ListsThePrintersAndTheDefault) {
    auto printers = InstalledPrinters();
    bool raw = false, refusing = false;
    for (const auto& p : printers) {
        if (p.name == queue) {
            raw = true;
            EXPECT_TRUE(p.isDefault);
            EXPECT_EQ(p.deviceUri, "socket://127.0.0.1:" + std::to_string(port));
        }
        if (p.name == Env("NOTA_CUPS_REFUSING_QUEUE")) refusing = true;
    }
    EXPECT_TRUE(raw);
    EXPECT_TRUE(refusing);
    EXPECT_EQ(SelectedPrinter(), queue);
    EXPECT_EQ(tp.PortaPadrao(), "socket://127.0.0.1:" + std::to_string(port));
}

// The printer receives exactly the stream of the spooler channel, whose line
// ends are line feed then carriage return (the port's are the other way round).
TEST_F(SpoolerTest, RawJobReachesThePrinterByteForByte) {
    test::TPrintListener printer(port);
    tp.TitulodoRelatorio = Ansi("Cupom nº 123");
    ASSERT_TRUE(tp.Abrir());
    EXPECT_FALSE(tp.TestarPorta);   // the spooler channel does not test a port
    tp.Imp(1, 3, Ansi("Ação"));
    tp.ImpF(3, 1, "TOTAL", 1 | 16);
    tp.Imp(3, 10, "9,90");
    ASSERT_TRUE(tp.Fechar());
    EXPECT_EQ(afterPrint, 1);
    EXPECT_TRUE(ui.messages.empty());

    std::string got;
    ASSERT_TRUE(printer.Receive(got, 30000)) << "the spooler sent nothing";
    const std::string expected = START + "  A\x87\xc6o" + "\n\r\n\r" + "\x12\x1bP\x1b" "E" "TOTAL" +
                                 "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x12\x1bP" + "    9,90" + FF + INIT;
    EXPECT_EQ(Show(got), Show(expected));
    EXPECT_EQ(LastJobTitle(), Cp1252ToUtf8(Ansi("Cupom nº 123")));
}

TEST_F(SpoolerTest, CopiesAndPageRangeGoInOneJob) {
    test::TPrintListener printer(port);
    tp.NumerodeCopias = 2;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "p1");
    tp.NovaPagina();
    tp.Imp(1, 1, "p2");
    ASSERT_TRUE(tp.Fechar());
    std::string got;
    ASSERT_TRUE(printer.Receive(got, 30000));
    EXPECT_EQ(Show(got), Show(START + "p1" + FF + "p2" + FF + "p1" + FF + "p2" + FF + INIT));
}

TEST_F(SpoolerTest, PrinterThatRefusesJobsIsAnErrorAndNothingCountsAsPrinted) {
    for (std::string name : {Env("NOTA_CUPS_REFUSING_QUEUE"), std::string("nao-existe")}) {
        SelectPrinter(name);
        ASSERT_TRUE(tp.Abrir());
        tp.Imp(1, 1, "x");
        const std::string error = Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { tp.Fechar(); }));
        EXPECT_EQ(error.rfind("Error ", 0), 0u) << name << ": " << error;
        EXPECT_TRUE(ui.progressOpened.empty());
        EXPECT_FALSE(TextJob().open) << name;   // the job ended all the same
    }
    EXPECT_EQ(afterPrint, 0);
}

// With a file name the spooler channel writes its stream to the file instead.
TEST_F(SpoolerTest, WithAFileNameTheStreamGoesToTheFileWithoutPrintEvents) {
    const std::string file = test::TempPath("spool.prn");
    int beforePrint = 0;
    tp.OnBeforePrint = [&](TTextPrinter*, bool&) { ++beforePrint; };
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(2, 2, "x");
    EXPECT_TRUE(tp.Imprimir(file));
    EXPECT_EQ(Show(test::ReadFile(file)), Show(START + "\n\r x" + FF + INIT));
    EXPECT_EQ(beforePrint, 0);
    EXPECT_EQ(afterPrint, 0);
    ASSERT_EQ(ui.progressOpened.size(), 1u);
    EXPECT_EQ(ui.progressOpened[0].caption, "Gravando");
    tp.Abortar();
    ::unlink(file.c_str());
}

}  // namespace
}  // namespace nota::test
// clang-format on
