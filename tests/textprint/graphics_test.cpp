// The graphic printer model through Qt printing, to a PDF read back with
// poppler's pdftotext: the texts, their order, one PDF page per job page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "textprint/window/pdf_export.h"
#include "textprint/window/qt_graphics_printer.h"
#include "support/error_of.h"
#include "textprint_test_support.h"

namespace nota::test {
namespace {

using test::TRecordingUi;

// Runs a shell command and returns all it wrote to standard output; the exit status is dropped, so
// a failed or missing tool shows up only as text a later search does not find. An empty result
// means popen failed or the command printed nothing.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    // Reads in 4096-byte chunks until fread returns 0, which happens at end of stream or on a read
    // error.
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Each test starts from a reset shared job with Brazilian number formatting and sends the
// component's output to the Qt graphics printer, which writes to a temporary PDF, with port
// testing off.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetJob();
        SetFormatSettings(BrazilianFormatSettings());
        // The old PDF is removed before the run so that a job that fails to write cannot be
        // checked against a file left by an earlier run.
        pdf = test::TempPath("grafico.pdf");
        ::unlink(pdf.c_str());
        printer.SetOutputFile(pdf);
        tp.SetUi(&ui);
        tp.SetGraphicsPrinter(&printer);
        tp.Impressora = TModelo::Grafico;
        tp.TestarPorta = false;
        // Counts completed prints: the success test expects 1, and both failure tests expect 0.
        tp.OnAfterPrint = [this](TTextPrinter*) { ++afterPrint; };
    }
    void TearDown() override {
        // Setting NOTA_KEEP_PDF to any value keeps the PDF for a look after the run.
        if (std::getenv("NOTA_KEEP_PDF") == nullptr) ::unlink(pdf.c_str());
    }

    TRecordingUi ui;
    TQtGraphicsPrinter printer;
    TTextPrinter tp;
    std::string pdf;
    int afterPrint = 0;
};

TEST_F(GraphicsTest, PagesPrintAsTextInOrderOnePdfPageEach) {
    tp.TitulodoRelatorio = "Venda 42";
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, Ansi("CANCELAMENTO DE NOTAS - Página 1"));
    tp.Imp(3, 1, Ansi("Cliente: João da Silva"));
    // Style flags as ImpF takes them; in the job tests 1 is bold, 128 is the 20-cpi half width and
    // 8 is expanded.
    tp.ImpF(5, 1, "Total: 1.234,56", 1 | 16);
    tp.ImpF(6, 1, "letra miuda", 128);
    tp.ImpF(7, 1, "LARGO", 8);
    TextJob().entries.Add("0001009001016BA====B");  // box letters draw lines, no text
    TextJob().entries.Add("0001009010016C27 64");   // control codes draw nothing
    tp.NovaPagina();
    tp.Imp(2, 5, Ansi("Segunda página"));
    ASSERT_TRUE(tp.Fechar());
    EXPECT_EQ(afterPrint, 1);
    EXPECT_TRUE(ui.messages.empty());

    // With -layout, pdftotext ends each page with a form feed, so splitting on '\f' gives one
    // string per page; any text after the last form feed is dropped.
    std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>&1");
    std::vector<std::string> pages;
    size_t at = 0;
    for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
        pages.push_back(text.substr(at, ff - at));
    // The whole extracted text is streamed on failure, so a page-count mismatch shows what
    // pdftotext saw.
    ASSERT_EQ(pages.size(), 2u) << text;
    const char* order[] = {"CANCELAMENTO DE NOTAS - Página 1", "Cliente: João da Silva", "Total: 1.234,56",
                           "letra miuda", "LARGO"};
    // Each search starts where the previous text was found, so the five texts must come in this
    // order on page 1.
    size_t pos = 0;
    for (const char* t : order) {
        size_t found = pages[0].find(t, pos);
        ASSERT_NE(found, std::string::npos) << t << " in\n" << pages[0];
        pos = found;
    }
    // The text of the control-code entry must not reach the page.
    EXPECT_EQ(pages[0].find("27 64"), std::string::npos);
    EXPECT_NE(pages[1].find("Segunda página"), std::string::npos) << pages[1];
    std::string info = RunCommand("pdfinfo '" + pdf + "'");
    size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // Skips the spaces after "Title:", which is 6 characters, then compares 8 characters, the
    // length of "Venda 42".
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', title + 6), 8), "Venda 42");
}

// Where pdftotext -bbox finds a word: its page and the top of its box, in points.
struct WordBox {
    // height is yMax minus yMin of the word's box; page counts from 1.
    int page = 0;
    double top = 0, height = 0;
};

// Scans the -bbox HTML: each "<page " found before the next "<word " raises the page number, and
// each word is recorded under its text with its yMin and its box height. A vector per word keeps
// repeats, so a line drawn twice or split over two pages shows up as a second box.
std::map<std::string, std::vector<WordBox>> WordBoxes(const std::string& pdf) {
    const std::string html = RunCommand("pdftotext -bbox '" + pdf + "' - 2>&1");
    std::map<std::string, std::vector<WordBox>> out;
    int page = 0;
    for (size_t at = 0; at < html.size();) {
        const size_t pageTag = html.find("<page ", at), wordTag = html.find("<word ", at);
        if (wordTag == std::string::npos) break;
        // When no further page tag exists, pageTag is npos, which is larger than any word
        // position, so the word branch runs.
        if (pageTag < wordTag) {
            ++page;
            at = pageTag + 1;
            continue;
        }
        auto attr = [&](const char* name) {
            const size_t p = html.find(std::string(name) + "=\"", wordTag);
            // Skips the attribute name and its =" characters; stod stops at the closing quote.
            return std::stod(html.substr(p + std::string(name).size() + 2));
        };
        const size_t textStart = html.find('>', wordTag) + 1;
        const size_t textEnd = html.find("</word>", textStart);
        const double yMin = attr("yMin"), yMax = attr("yMax");
        out[html.substr(textStart, textEnd - textStart)].push_back({page, yMin, yMax - yMin});
        at = textEnd;
    }
    return out;
}

// A receipt longer than a sheet goes on over more PDF pages at the size a
// normal page prints at: every line once, in order, none shrunk.
TEST_F(GraphicsTest, ATallPageSavedAsPdfContinuesOnMorePagesAtFullSize) {
    // 130 lines of 12 points are 1560 points, which must continue on more sheets.
    constexpr int kLines = 130;
    tp.TamanhoQteLinhas = kLines;
    tp.TamanhoQteColunas = 48;
    ASSERT_TRUE(tp.Abrir());
    char line[32];
    for (int i = 1; i <= kLines; ++i) {
        std::snprintf(line, sizeof line, "L%03d", i);
        // Columns cycle from 1 to 7 (L007 at column 1, L001 at column 2), so lines do not all
        // start at the same x.
        tp.Imp(i, 1 + (i % 7), line);
    }
    ASSERT_TRUE(SalvarPDF(tp, pdf));
    // SalvarPDF leaves the job open; Abortar ends it.
    tp.Abortar();
    EXPECT_TRUE(ui.messages.empty());

    const auto words = WordBoxes(pdf);
    int pages = 0;
    WordBox previous{};
    for (int i = 1; i <= kLines; ++i) {
        std::snprintf(line, sizeof line, "L%03d", i);
        SCOPED_TRACE(line);
        auto found = words.find(line);
        ASSERT_NE(found, words.end());
        ASSERT_EQ(found->second.size(), 1u) << "a line on two pages, or drawn twice";
        const WordBox box = found->second[0];
        // A 6-lines-per-inch line is 12 points: full size, as on a 66-line page.
        EXPECT_GT(box.height, 8.0);
        if (i > 1) {
            ASSERT_GE(box.page, previous.page) << "out of order";
            if (box.page == previous.page) {
                // On the same sheet, consecutive lines must be 12 points apart, give or take 0.6.
                EXPECT_NEAR(box.top - previous.top, 12.0, 0.6);
            } else {
                EXPECT_EQ(box.page, previous.page + 1);
                EXPECT_LT(box.top, previous.top) << "the next sheet starts again at the top";
            }
        }
        previous = box;
        pages = box.page;
    }
    // The whole run must fill two or three sheets.
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 3);
}

// A page that fits is still one PDF page.
TEST_F(GraphicsTest, ASixtySixLinePageStaysOnePdfPage) {
    tp.TamanhoQteLinhas = 66;
    tp.TamanhoQteColunas = 80;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "PRIMEIRA");
    tp.Imp(66, 1, "ULTIMA");
    ASSERT_TRUE(SalvarPDF(tp, pdf));
    tp.Abortar();
    const auto words = WordBoxes(pdf);
    ASSERT_EQ(words.count("PRIMEIRA"), 1u);
    ASSERT_EQ(words.count("ULTIMA"), 1u);
    EXPECT_EQ(words.at("PRIMEIRA")[0].page, 1);
    EXPECT_EQ(words.at("ULTIMA")[0].page, 1);
    EXPECT_GT(words.at("ULTIMA")[0].top - words.at("PRIMEIRA")[0].top, 65 * 11.0);
}

TEST_F(GraphicsTest, UnwritableOutputIsAnErrorNotAPrint) {
    // The directory does not exist, so the failure comes at Fechar, when the file is written, and
    // OnAfterPrint is not fired.
    printer.SetOutputFile("/nao/existe/x.pdf");
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_EQ(Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { tp.Fechar(); })),
              "Erro na abertura do arquivo...\r\rArquivo: /nao/existe/x.pdf");
    EXPECT_EQ(afterPrint, 0);
}

TEST_F(GraphicsTest, WithoutAGraphicsPrinterTheRunFailsWithAMessage) {
    // Without a graphics printer, Abrir and Imp still succeed; only Fechar fails.
    tp.SetGraphicsPrinter(nullptr);
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_EQ(Cp1252ToUtf8(ErrorOf<ETextPrinterError>([&] { tp.Fechar(); })),
              "Impressão gráfica não disponível neste programa");
    EXPECT_EQ(afterPrint, 0);
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest first removes its own flags from argv, then the offscreen platform is set
    // unless the environment chose one, and the QGuiApplication lives for the whole run because
    // the Qt printing needs it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
