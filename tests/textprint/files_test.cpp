// Saved reports (.RTX), printer streams (.PRN) and plain text (.TXT): exact
// formats, the round trip, and hostile files refused without touching the job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "textprint/rtx_format.h"
#include "support/error_of.h"
#include "textprint_test_support.h"

// The expected printer bytes below are split where a hex escape would take
// the next letter as one of its digits ("\x1b" "E"); the formatter would put
// every piece on a line of its own, so it leaves this file as written.
// clang-format off
namespace nota::test {
namespace {

using test::Entries;
using test::ReadFile;
using test::Show;
using test::TRecordingUi;

// Truncates, so each hostile case below leaves only its own bytes in the file.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The two fixed lines a saved report starts with; a file whose first line differs in one character
// is refused.
const std::string kHeader = Ansi("<< TextPrinter 3.0 - Quorvent Informática >>\r\n"
                                 "<< ESTE  ARQUIVO NÃO DEVE SER EDITADO >>\r\n");

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The job lives in TextJob(), which every printer object shares, so each test starts it
        // empty.
        test::ResetJob();
        SetFormatSettings(BrazilianFormatSettings());
        file = test::TempPath("relatorio");
        tp.SetUi(&ui);
        tp.TestarPorta = false;
    }
    void TearDown() override {
        // The base path plus every extension that a test or an OnSave redirection may create.
        for (const char* ext : {"", ".RTX", ".PRN", ".TXT"}) ::unlink((file + ext).c_str());
    }

    // A job of two pages with every kind of entry and a default style.
    void FillSample() {
        tp.TitulodoRelatorio = Ansi("Cupom de Cancelamento nº 7");
        tp.TamanhoQteLinhas = 12;
        tp.TamanhoQteColunas = 40;
        tp.TamanhoQteLPP = TLinha::Oito;
        tp.FonteTamanhoPadrao = TSize::S17cpp;
        tp.FonteEstiloPadrao = {TEstilo::Snegrito, TEstilo::Ssublinhado};
        ASSERT_TRUE(tp.Abrir());
        tp.Imp(1, 1, Ansi("Ação"));
        tp.ImpF(2, 5, "TOTAL", 1 | 16);
        // Raw entries in the layout the RTX file shows: four digits of page, three of line, three
        // of column, three more digits, a kind letter (T text, B box letters, C raw codes), then
        // the text.
        TextJob().entries.Add("0001003001070Ba-b");
        TextJob().entries.Add("0001004001070C27 64");
        // Moves to page 2, so "fim" is stored as page 0002.
        tp.NovaPagina();
        tp.Imp(1, 1, "fim");
    }

    TRecordingUi ui;
    TTextPrinter tp;
    std::string file;
};

TEST_F(FilesTest, RtxFileHasTheExactFormat) {
    FillSample();
    ASSERT_TRUE(tp.SalvarRTX(file));
    // After the count of five entries come the title, 12 lines, 40 columns, "8" for TLinha::Oito,
    // "F17" for 17 cpi and "NS" for bold plus underline, then one entry per line with its letters
    // in Windows-1252.
    const std::string expected = kHeader + "000005\r\n" + Ansi("Cupom de Cancelamento nº 7") +
                                 "\r\n000012\r\n000040\r\n8\r\nF17\r\nNS\r\n"
                                 "0001001001070TA\xe7\xe3o\r\n"
                                 "0001002005018TTOTAL\r\n"
                                 "0001003001070Ba-b\r\n"
                                 "0001004001070C27 64\r\n"
                                 "0002001001070Tfim\r\n";
    EXPECT_EQ(Show(ReadFile(file)), Show(expected));
    ASSERT_EQ(ui.progressOpened.size(), 1u);
    EXPECT_EQ(ui.progressOpened[0].caption, "Gravando");
    // One progress step per entry, so five in all.
    EXPECT_EQ(ui.progressOpened[0].maximum, 5);
}

TEST_F(FilesTest, RtxRoundTripRestoresEntriesAndProperties) {
    FillSample();
    ASSERT_TRUE(tp.SalvarRTX(file));
    const auto saved = Entries();
    // Discards the job, so only the file can bring the entries back.
    tp.Abortar();

    TTextPrinter other;
    other.SetUi(&ui);
    ASSERT_TRUE(other.Abrir());
    // This entry must be gone after the load, because LerRTX replaces the job rather than adding
    // to it.
    other.Imp(9, 9, "some");
    ASSERT_TRUE(other.LerRTX(file));
    EXPECT_EQ(Entries(), saved);
    EXPECT_EQ(other.TitulodoRelatorio, Ansi("Cupom de Cancelamento nº 7"));
    EXPECT_EQ(other.TamanhoQteLinhas, 12);
    EXPECT_EQ(other.TamanhoQteColunas, 40);
    EXPECT_EQ(other.TamanhoQteLPP, TLinha::Oito);
    EXPECT_EQ(other.FonteTamanhoPadrao, TSize::S17cpp);
    EXPECT_EQ(other.FonteEstiloPadrao, (TStyle{TEstilo::Snegrito, TEstilo::Ssublinhado}));
    // The pitch of 17 follows from the loaded F17 line.
    EXPECT_EQ(TextJob().defaultPitch, 17);   // codes and defaults rebuilt after the load
    EXPECT_EQ(other.TotalPaginas(), 2);
    EXPECT_TRUE(ui.messages.empty());
    // back(), because the earlier SalvarRTX already opened a "Gravando" progress on the same ui.
    ASSERT_EQ(ui.progressOpened.back().caption, "Lendo");
}

TEST_F(FilesTest, ReportWithFewerEntriesThanItsCountLoadsWithTheControlMessage) {
    // The count says three entries but only one follows; the load still succeeds and shows one
    // warning.
    WriteFile(file, kHeader + "000003\r\nT\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n0001001001016Ta\r\n");
    ASSERT_TRUE(tp.Abrir());
    EXPECT_TRUE(tp.LerRTX(file));
    EXPECT_EQ(Entries(), std::vector<std::string>{"0001001001016Ta"});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "TextPrinter: Erro no controle, relatório pode causar erro");
}

// Files a store might find on a disk: each is refused with a message and the
// job in memory, entries and properties, stays exactly as it was.
TEST_F(FilesTest, HostileReportFilesAreRefusedAndTheJobStaysAsItWas) {
    const std::string good = kHeader + "000001\r\nT\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n";
    std::string firstLineOff = good;
    // Lowercases the 'T' of "TextPrinter" in the first line.
    firstLineOff[3] = 't';
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;   // the start of the message shown
    } cases[] = {
        {"first line differs by one character", firstLineOff, "Formato do arquivo é inválido..."},
        {"empty file", "", "Formato do arquivo é inválido..."},
        {"cut inside the header", kHeader + "000001\r\nT\r\n0000", "Formato do arquivo é inválido..."},
        {"count is not a number", kHeader + "1x\r\nT\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n",
         "Formato do arquivo é inválido..."},
        {"negative lines", kHeader + "000001\r\nT\r\n-00066\r\n000080\r\n6\r\nF10\r\n\r\n",
         "Formato do arquivo é inválido..."},
        {"absurd page size", kHeader + "000001\r\nT\r\n999999\r\n000080\r\n6\r\nF10\r\n\r\n",
         "Formato do arquivo é inválido...\r\rTamanho de página fora dos limites"},
        {"zero columns", kHeader + "000001\r\nT\r\n000066\r\n000000\r\n6\r\nF10\r\n\r\n",
         "Formato do arquivo é inválido...\r\rTamanho de página"},
        {"entry too short", good + "0001001\r\n", "Formato do arquivo é inválido...\r\rA linha 10 "},
        {"entry with letters in its position", good + "00a1001001016Tx\r\n", "Formato do arquivo é inválido..."},
        {"unknown kind", good + "0001001001016Xx\r\n", "Formato do arquivo é inválido..."},
        {"line zero", good + "0001000001016Tx\r\n", "Formato do arquivo é inválido..."},
        {"escape byte in a text", good + "0001001001016Ta\x1b" "@b\r\n", "Formato do arquivo é inválido..."},
        {"NUL byte in a text", good + std::string("0001001001016Ta\0b\r\n", 19), "Formato do arquivo é inválido..."},
    };
    // Filled after the cases are built, so every refusal is compared with the same known job.
    FillSample();
    const auto before = Entries();
    for (const auto& c : cases) {
        WriteFile(file, c.bytes);
        // The exception text is turned into UTF-8 to compare with this file's literals; rfind at 0
        // returning 0 is a prefix test.
        const std::string error = Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { (void)tp.LerRTX(file); }));
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
        EXPECT_EQ(Entries(), before) << c.name;
        EXPECT_EQ(tp.TamanhoQteLinhas, 12) << c.name;
        EXPECT_EQ(tp.TitulodoRelatorio, Ansi("Cupom de Cancelamento nº 7")) << c.name;
    }
}

TEST_F(FilesTest, MissingFileAndEmptyNames) {
    ASSERT_TRUE(tp.Abrir());
    // Runs the operation and returns the text of the ETextPrinterError it raises.
    auto failure = [](const std::function<void()>& op) { return Cp1252ToUtf8(ErrorOf<ETextPrinterError>(op)); };
    EXPECT_EQ(failure([&] { (void)tp.LerRTX("/nao/existe.RTX"); }),
              "Erro na abertura do arquivo...\r\rArquivo: /nao/existe.RTX");
    EXPECT_EQ(failure([&] { (void)tp.SalvarRTX("/nao/existe/x.RTX"); }),
              "Erro na abertura do arquivo...\r\rArquivo: /nao/existe/x.RTX");
    EXPECT_EQ(failure([&] { (void)tp.SalvarTXT("/nao/existe/x.TXT"); }),
              "Erro na abertura do arquivo...\r\rArquivo: /nao/existe/x.TXT");
    // An empty name gives false without raising and without a message, as the last check confirms.
    EXPECT_FALSE(tp.SalvarRTX(""));
    EXPECT_FALSE(tp.LerRTX(""));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FilesTest, OnSaveAndOnLoadMayChangeTheFileName) {
    FillSample();
    int beforeNewPage = 0;
    tp.OnBeforeNewPage = [&](TTextPrinter*, int) { ++beforeNewPage; };
    // Redirects every save, so "ignorado" is never created.
    tp.OnSave = [&](TTextPrinter*, AnsiString& name) { name = file + ".RTX"; };
    ASSERT_TRUE(tp.SalvarRTX("ignorado"));
    EXPECT_FALSE(ReadFile(file + ".RTX").empty());
    EXPECT_TRUE(tp.SalvarRTX("ignorado"));
    // Two saves fire OnBeforeNewPage once: only the first save closes the pending last page.
    EXPECT_EQ(beforeNewPage, 1);   // the pending last page fires once
    tp.OnLoad = [&](TTextPrinter*, AnsiString& name) { name.clear(); };
    EXPECT_FALSE(tp.LerRTX(file + ".RTX"));   // an emptied name ends silently
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FilesTest, TitleWithALineBreakStaysOneLineOfTheFile) {
    // The line break must not split the title line of the file.
    tp.TitulodoRelatorio = "Linha 1\r\nLinha 2";
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    ASSERT_TRUE(tp.SalvarRTX(file));
    ASSERT_TRUE(tp.LerRTX(file));
    // On save, "\r\n" was replaced by two blanks: "Linha 1\r\nLinha 2" becomes "Linha 1  Linha 2".
    EXPECT_EQ(tp.TitulodoRelatorio, "Linha 1  Linha 2");
    EXPECT_EQ(Entries(), std::vector<std::string>{"0001001001016Tx"});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FilesTest, PrnHoldsThePortStreamOfAllPagesOnce) {
    FillSample();
    // A copy count and page range that the PRN save ignores and must leave unchanged afterwards.
    TextJob().copies = 3;
    TextJob().firstPage = 2;
    int beforePrint = 0;
    tp.OnBeforePrint = [&](TTextPrinter*, bool&) { ++beforePrint; };
    const AnsiString port = tp.PortaComunicacao;
    ASSERT_TRUE(tp.SalvarPRN(file));
    const std::string reset = "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0";
    const std::string def = "\x1b" "E" "\x1b-1" "\x1bP\x1b\x0f";   // bold, underline, 17 cpi
    // Trace: 8-line spacing, a 12-line page, reset and the default style. Next come "Ação" in code
    // page 850 and four blanks to reach column 5. TOTAL is printed at 10 cpi in bold with five
    // backspaces, one per letter, and then the defaults are restored. The box letters follow, then
    // the raw ESC @ and a form feed ending page 1. Last come "fim", its form feed and the closing
    // initialise code.
    const std::string expected = "\x1b" "0" "\x1b" "C\x0c" + reset + def +          // start
                                 "A\x87\xc6o" "\r\n" "    " "\x12\x1bP\x1b" "E" "TOTAL\b\b\b\b\b" + reset + def +
                                 "\r\n" "\xda\xc4\xbf" "\r\n" "\x1b@" "\x0c" +     // box letters, raw codes
                                 "fim\x0c" "\x1b@";
    EXPECT_EQ(Show(ReadFile(file)), Show(expected));
    // Saving a PRN does not fire OnBeforePrint.
    EXPECT_EQ(beforePrint, 0);
    EXPECT_EQ(tp.PortaComunicacao, port);
    EXPECT_EQ(TextJob().copies, 3);
    EXPECT_EQ(TextJob().firstPage, 2);

    // A file that cannot be written raises, and the port and page range
    // are put back all the same.
    const std::string error =
        Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { (void)tp.SalvarPRN("/nao/existe/x.PRN"); }));
    // The failure reports the path and I/O code 2 at the start of its message.
    EXPECT_EQ(error.rfind("Erro #03 - I/O 2 /nao/existe/x.PRN", 0), 0u) << error;
    EXPECT_EQ(tp.PortaComunicacao, port);
    EXPECT_EQ(TextJob().copies, 3);
    EXPECT_EQ(TextJob().firstPage, 2);
}

TEST_F(FilesTest, PrnIsRefusedForTheGraphicModel) {
    tp.Impressora = TModelo::Grafico;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_EQ(Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { (void)tp.SalvarPRN(file); })),
              "Desculpe, mas o modo gráfico não esta disponível...");
    // The refusal comes before the file is created.
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}

TEST_F(FilesTest, TxtOverwriteRuleKeepsTheStartOfTheEarlierText) {
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(2, 1, "ABCDEFGHIJ");
    tp.Imp(2, 5, "xy");
    ASSERT_TRUE(tp.SalvarTXT(file));
    EXPECT_EQ(Show(ReadFile(file)), Show("\r\nABCDxy\r\n"));
}

TEST_F(FilesTest, TxtIsWindows1252TextWithPagesPaddedAndNothingLost) {
    // Three lines per page, so the padding below is easy to count.
    tp.TamanhoQteLinhas = 3;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, Ansi("Ação é"));                      // accents stay as typed
    // "Ação é" is six letters, so three blanks bring "compr" to column 10.
    tp.ImpF(1, 10, "compr", 128);                      // style does not matter in text
    // Sits at column 12, inside "compr", but adds nothing to the text.
    TextJob().entries.Add("0001001012016C27 64");      // raw codes do not cut the line
    // Box letters become plain "+-+" in text.
    TextJob().entries.Add("0001002001016Ba-b");
    tp.NovaPagina();
    tp.NovaPagina();                                   // page 2 has no entries
    tp.Imp(2, 3, "p3");
    ASSERT_TRUE(tp.SalvarTXT(file));
    // Page 1 has two lines plus one blank for padding, page 2 has three blank lines, and page 3
    // stops at its last written line, "  p3".
    const std::string expected = Ansi("Ação é") + "   compr\r\n"
                                 "+-+\r\n"
                                 "\r\n"                // page 1 padded to 3 lines
                                 "\r\n\r\n\r\n"        // page 2, empty
                                 "\r\n"
                                 "  p3\r\n";           // the last page is not padded
    EXPECT_EQ(Show(ReadFile(file)), Show(expected));
}

TEST_F(FilesTest, CancelledSaveKeepsWhatWasWritten) {
    FillSample();
    int cancels = 0;
    tp.OnCancel = [&](TTextPrinter*) { ++cancels; };
    // The ui cancels after two progress steps, so the save stops after the first entry.
    ui.cancelAfterSteps = 2;
    EXPECT_FALSE(tp.SalvarRTX(file));
    // The cancel handler runs exactly once.
    EXPECT_EQ(cancels, 1);
    const std::string bytes = ReadFile(file);
    // The part written before the cancel stays on disk, and the second entry never reaches it.
    EXPECT_NE(bytes.find("0001001001070T"), std::string::npos);
    EXPECT_EQ(bytes.find("0001002005018T"), std::string::npos);
}

}  // namespace
}  // namespace nota::test
// clang-format on
