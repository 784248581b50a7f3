// The graphic printer model through Qt printing, to a PDF read back with
// poppler's pdftotext: the texts, their order, one PDF page per job page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>

#include "textprint/window/qt_graphics_printer.h"
#include "textprint_test_support.h"

namespace nota::test {
namespace {

using test::TRecordingUi;

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetJob();
        SetFormatSettings(BrazilianFormatSettings());
        pdf = test::TempPath("grafico.pdf");
        ::unlink(pdf.c_str());
        printer.SetOutputFile(pdf);
        tp.SetUi(&ui);
        tp.SetGraphicsPrinter(&printer);
        tp.Impressora = TModelo::Grafico;
        tp.TestarPorta = false;
        tp.OnAfterPrint = [this](TTextPrinter*) { ++afterPrint; };
    }
    void TearDown() override {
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
    tp.ImpF(5, 1, "Total: 1.234,56", 1 | 16);
    tp.ImpF(6, 1, "letra miuda", 128);
    tp.ImpF(7, 1, "LARGO", 8);
    TextJob().entries.Add("0001009001016BA====B");   // box letters draw lines, no text
    TextJob().entries.Add("0001009010016C27 64");    // control codes draw nothing
    tp.NovaPagina();
    tp.Imp(2, 5, Ansi("Segunda página"));
    ASSERT_TRUE(tp.Fechar());
    EXPECT_EQ(afterPrint, 1);
    EXPECT_TRUE(ui.messages.empty());

    std::string text = RunCommand("pdftotext -layout '" + pdf + "' - 2>&1");
    std::vector<std::string> pages;
    size_t at = 0;
    for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) pages.push_back(text.substr(at, ff - at));
    ASSERT_EQ(pages.size(), 2u) << text;
    const char* order[] = {"CANCELAMENTO DE NOTAS - Página 1", "Cliente: João da Silva", "Total: 1.234,56",
                           "letra miuda", "LARGO"};
    size_t pos = 0;
    for (const char* t : order) {
        size_t found = pages[0].find(t, pos);
        ASSERT_NE(found, std::string::npos) << t << " in\n" << pages[0];
        pos = found;
    }
    EXPECT_EQ(pages[0].find("27 64"), std::string::npos);
    EXPECT_NE(pages[1].find("Segunda página"), std::string::npos) << pages[1];
    std::string info = RunCommand("pdfinfo '" + pdf + "'");
    size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', title + 6), 8), "Venda 42");
}

TEST_F(GraphicsTest, UnwritableOutputIsAnErrorNotAPrint) {
    printer.SetOutputFile("/nao/existe/x.pdf");
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_FALSE(tp.Fechar());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Erro na abertura do arquivo...\r\rArquivo: /nao/existe/x.pdf");
    EXPECT_EQ(afterPrint, 0);
}

TEST_F(GraphicsTest, WithoutAGraphicsPrinterTheRunFailsWithAMessage) {
    tp.SetGraphicsPrinter(nullptr);
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_FALSE(tp.Fechar());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(afterPrint, 0);
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
