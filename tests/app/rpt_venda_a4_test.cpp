// The A4 sale report run against the private MariaDB: the items of exactly
// the sale typed in the search box, read back from the report's PDF as a
// reader sees them, and the conversion error for a text that is no number.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/rpt_venda_a4.h"
#include "core/locale.h"
#include "core/numfmt.h"
#include "report/fonts.h"
#include "report/page_store.h"
#include "core/dialogs.h"
#include "report/window/report_preview_form.h"
#include "support/db_test_env.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

// Runs a shell command and returns everything it wrote to standard output, read in 4096-byte
// chunks until fread returns 0; the tests use it to run pdftotext with "-" as the output so the
// PDF's text comes back as a string.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Counts matches by searching again from one past each hit, so overlapping matches count:
// Count("aaa", "aa") is 2.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each test gets a fresh retail schema plus one configuracao row whose company name and city the
// tests look for in the report's header.
class RptVendaA4Test : public test::DbServerTest {
protected:
    void SetUp() override {
        test::DbServerTest::SetUp();
        // A fatal failure in the base setup leaves no usable connection, so the schema is not
        // loaded.
        if (HasFatalFailure()) return;
        // The whole schema file is read into one string and sent as a single ExecSQL call.
        std::ifstream in(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql");
        std::stringstream ddl;
        ddl << in.rdbuf();
        connection.ExecSQL(ddl.str());
        connection.ExecSQL(
            Ansi("INSERT INTO configuracao (Nome, Endereco, Numero, Bairro, Cidade, Estado, Cep) VALUES "
                 "('SUPERMERCADO BOA COMPRA LTDA', 'AVENIDA GETÚLIO VARGAS', '1234', 'CENTRO', "
                 "'SÃO JOSÉ DOS CAMPOS', 'SP', '12245000')"));
    }

    // Items named "ITEM 01".. of a sale, quantities 1.. and price 2.50; the
    // item numbers go in reverse so the report's name order is visible.
    void AddSale(int nota, int items, const char* customer = "MARIA DA SILVA", const char* nfce = nullptr) {
        // Counting down inserts the highest item first. AddSale(12, 2) inserts "ITEM 02 DA NOTA
        // 12" with Qt 2 and code 102, then "ITEM 01 DA NOTA 12" with Qt 1 and code 101. nfce is
        // pasted into the SQL as it stands, so a caller passes a quoted literal such as
        // "'123456'", and nullptr gives NULL.
        for (int i = items; i >= 1; --i) {
            char sql[512];
            std::snprintf(sql, sizeof sql,
                          "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco, Codigocliente, "
                          "Cliente, Data, nfce) VALUES (%d, %d, 'ITEM %02d DA NOTA %d', %d, 2.5, 77, '%s', "
                          "'2025-12-09', %s)",
                          nota, 100 + i, i, nota, i, customer, nfce ? nfce : "NULL");
            connection.ExecSQL(sql);
        }
    }

    // Generates the report, finishes the store before reading its page count or saving it, stores
    // the count in pages, writes the PDF under the test temp directory and returns its text as
    // pdftotext extracts it.
    std::string PdfOf(TRptVendaA4& form, const std::string& name) {
        TRptPageStore store;
        form.Report1->Generate(store);
        store.Finish();
        pages = store.PageCount();
        std::string path = ::testing::TempDir() + name + ".pdf";
        SaveReportPdf(store, path);
        return RunCommand("pdftotext -enc UTF-8 '" + path + "' -");
    }

    // Set only by PdfOf, so it holds the page count of the last PDF made.
    int pages = 0;
};

TEST_F(RptVendaA4Test, ThirtyItemsBreakAfterTheTwentyFifthWithSubtotalAndTotal) {
    AddSale(12, 30);
    TRptVendaA4 form(connection);
    form.PrepareRun("12");
    std::string text = PdfOf(form, "venda30");
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(Count(text, "SUPERMERCADO BOA COMPRA LTDA"), 2) << "the page header on both pages";
    EXPECT_EQ(Count(text, "Descrição do Produto"), 2) << "the column header on both pages";
    EXPECT_EQ(Count(text, "Nome do Cliente =>"), 1) << "the group header once";
    EXPECT_NE(text.find("SÃO JOSÉ DOS CAMPOS"), std::string::npos);
    EXPECT_NE(text.find("Relatório de Produtos :"), std::string::npos);
    // Items in name order, 25 on page 1.
    size_t at = 0;
    // Each name is searched from where the previous one was found, so an item out of name order
    // fails the assert. The search also checks that item 25 comes before the "Página : 2" marker
    // and item 26 after it.
    for (int i = 1; i <= 30; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "ITEM %02d DA NOTA 12", i);
        size_t next = text.find(name, at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
        if (i == 25) {
            EXPECT_LT(at, text.find("Página : 2"));
        }
        if (i == 26) {
            EXPECT_GT(at, text.find("Página : 2"));
        }
    }
    // 1+...+30 = 465 items, 465 x 2,50 = 1.162,50, in the subtotal and the total.
    EXPECT_NE(text.find("SubTotal =>"), std::string::npos);
    EXPECT_EQ(Count(text, "465,00"), 2);
    EXPECT_EQ(Count(text, "1.162,50"), 2);
    EXPECT_NE(text.find("Qtd.Itens Listados => 30"), std::string::npos);
    EXPECT_NE(text.find("Total R$ =>"), std::string::npos);
    EXPECT_NE(text.find("75,00"), std::string::npos) << "line total of item 30: 30 x 2,50";
}

// Sale 12 gets three rows: two plain ones and one with an nfce value. Sale 120 is there because
// its number starts with "12" and must not match.
TEST_F(RptVendaA4Test, TheNumberTwelveFindsSaleTwelveOnlyWithItsNfceItems) {
    AddSale(12, 2);
    AddSale(120, 3, "JOAO PEREIRA");
    AddSale(12, 1, "MARIA DA SILVA", "'123456'");  // an item of a receipt sale: still in the report
    TRptVendaA4 form(connection);
    form.PrepareRun("12");
    EXPECT_EQ(form.VendaGrupo.RecordCount(), 3);
    std::string text = PdfOf(form, "venda12");
    // The trailing newline keeps lines ending in "DA NOTA 120" out of the count.
    EXPECT_EQ(Count(text, "DA NOTA 12\n"), 3);
    EXPECT_EQ(text.find("DA NOTA 120"), std::string::npos);
    EXPECT_EQ(text.find("JOAO PEREIRA"), std::string::npos);
    EXPECT_NE(text.find("Qtd.Itens Listados => 3"), std::string::npos);
}

// Names stored with control bytes (a drawer command, a line break, a tab)
// are printed as their text: the bytes go, the letters stay.
TEST_F(RptVendaA4Test, StoredControlBytesArePrintedAsText) {
    // Two statements go in one ExecSQL call. The company name gets CHAR(12) in the middle. The
    // product gets CHAR(27), CHAR(13) and CHAR(10). The customer gets CHAR(9) and CHAR(127).
    connection.ExecSQL(
        "UPDATE configuracao SET Nome = CONCAT('SUPER', CHAR(12), 'MERCADO');"
        "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco, Codigocliente, Cliente, Data) VALUES"
        " (15, 8, CONCAT('GAV', CHAR(27), 'p', CHAR(13), CHAR(10), 'ETA'), 1, 3, 7,"
        " CONCAT('ANA', CHAR(9), 'LUZ', CHAR(127)), '2025-12-09')");
    TRptVendaA4 form(connection);
    form.PrepareRun("15");
    const std::string text = PdfOf(form, "venda15");
    // The control's lines after generation show that the CR LF pair in the product name did not
    // split it into two lines.
    ASSERT_EQ(form.Controls.RptDBText7->Lines().size(), 1u);
    EXPECT_EQ(form.Controls.RptDBText7->Lines()[0], "GAVpETA");
    ASSERT_EQ(form.Controls.RptDBText1->Lines().size(), 1u);
    EXPECT_EQ(form.Controls.RptDBText1->Lines()[0], "ANALUZ");
    EXPECT_NE(text.find("GAVpETA"), std::string::npos) << text;
    EXPECT_NE(text.find("SUPERMERCADO"), std::string::npos) << text;
}

TEST_F(RptVendaA4Test, ATextThatIsNoNumberRaisesTheConversionErrorAndOpensNothing) {
    AddSale(12, 2);
    TRptVendaA4 form(connection);
    EXPECT_TRUE(form.tbConfiguracao.Active()) << "opened when the form is created";
    // Each text must fail with a message that quotes it exactly as typed, and the dataset must
    // stay closed after the failure.
    for (const char* typed : {"MARIA", "12abc", "", "12.5.1"}) {
        EXPECT_EQ(ErrorOf<EConvertError>([&] { form.PrepareRun(typed); }),
                  std::string("'") + typed + "' is not a valid floating point value");
        EXPECT_FALSE(form.VendaGrupo.Active());
    }
    // The locale's decimal comma is how a number is typed here.
    form.PrepareRun("12,0");
    EXPECT_EQ(form.VendaGrupo.RecordCount(), 2);
}

// With no rows, the report is one page with a zero count and no group header.
TEST_F(RptVendaA4Test, ASaleNumberWithNoItemsPrintsOneEmptyDetailAndTheSummary) {
    TRptVendaA4 form(connection);
    form.PrepareRun("999");
    std::string text = PdfOf(form, "venda-vazia");
    EXPECT_EQ(pages, 1);
    EXPECT_NE(text.find("Qtd.Itens Listados => 0"), std::string::npos);
    EXPECT_EQ(text.find("Nome do Cliente"), std::string::npos);
}

// The preview closes the store's table when its pages are made; printing
// from it makes the pages again and must still show the store.
class PrintingPrompts : public TScriptedDialogService {
public:
    std::string pdf;
    // Sends the print job to the pdf path as a PDF file and returns true, as a confirmed printer
    // dialog would.
    bool SetupPrinter(QPrinter& printer, bool) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    }
    // Any message shown while printing fails the test. Its text goes through Cp1252ToUtf8 for the
    // failure output before the base class handles it.
    TModalResult ShowMessage(const TMessageRequest& request) override {
        ADD_FAILURE() << Cp1252ToUtf8(request.Text);
        return TScriptedDialogService::ShowMessage(request);
    }
};

class PrintThenClose : public TReportPreviewForm {
public:
    using TReportPreviewForm::TReportPreviewForm;
    // Printing and closing at once lets RunRptVendaA4 return with no user in the loop.
    void WaitUntilClosed() override {
        PrintAction()->trigger();
        close();
    }
};

// The date and time end inside the header's rule, whatever their width.
TEST_F(RptVendaA4Test, TheHeaderDateEndsInsideTheRule) {
    AddSale(12, 3);
    TRptVendaA4 form(connection);
    form.PrepareRun("12");
    TRptPageStore store;
    form.Report1->Generate(store);
    store.Finish();
    ASSERT_GE(store.PageCount(), 1);
    const TRptStoredPage& page = store.Page(0);
    // rfind with position 0 tests only for a prefix, so the op found is the last text op starting
    // with "Data/Hora".
    const TRptDrawOp* date = nullptr;
    for (const TRptDrawOp& op : page.Ops())
        if (op.Kind == TRptOpKind::Text && page.TextOf(op).rfind("Data/Hora", 0) == 0) date = &op;
    ASSERT_NE(date, nullptr);
    // The rule: the widest thin shape above the date.
    const TRptDrawOp* rule = nullptr;
    // Of the non-text ops wider than 2000 and lower than 20 that lie above the date, the one with
    // the largest Y is kept.
    for (const TRptDrawOp& op : page.Ops())
        if (op.Kind != TRptOpKind::Text && op.W > 2000 && op.H < 20 && op.Y < date->Y && (!rule || op.Y > rule->Y))
            rule = &op;
    ASSERT_NE(rule, nullptr);
    TRptTextMeasure measure;
    const double textWidth = measure.TextWidth(store.FontAt(date->Font), page.TextOf(*date));
    // Right-aligned text ends at its box's right edge. Any other alignment ends at X plus the
    // measured text width.
    const double right = date->Align == TRptTextAlign::Right ? date->X + date->W : date->X + textWidth;
    EXPECT_LE(textWidth, date->W + 1) << "the text is wider than where it is drawn";
    EXPECT_LE(right, rule->X + rule->W) << "the date runs past the rule";
    EXPECT_GT(right, rule->X + rule->W - 100) << "the date is meant to end at the rule's right end";
}

TEST_F(RptVendaA4Test, PrintingFromThePreviewKeepsTheStoreInTheHeader) {
    AddSale(12, 3);
    PrintingPrompts prompts;
    prompts.pdf = ::testing::TempDir() + "venda-impressa.pdf";
    // Removing any earlier file keeps a PDF from a previous run from passing the checks below.
    std::remove(prompts.pdf.c_str());
    // The setup callback swaps the report's preview host for PrintThenClose, which uses these
    // scripted dialogs.
    RunRptVendaA4(connection, "12", [&](TBandReport& report) {
        report.PreviewHostFactory = [&](TBandReport& r) -> std::unique_ptr<TReportPreviewHost> {
            return std::make_unique<PrintThenClose>(&r, &prompts);
        };
    });
    // The printed PDF must still contain the company name read from the store's table, as well as
    // an item row.
    std::string text = RunCommand("pdftotext -enc UTF-8 '" + prompts.pdf + "' -");
    EXPECT_NE(text.find("SUPERMERCADO BOA COMPRA LTDA"), std::string::npos) << text;
    EXPECT_NE(text.find("ITEM 03 DA NOTA 12"), std::string::npos);
}

}  // namespace
}  // namespace nota::test

// Tests create widgets, so a QApplication must exist first, offscreen unless QT_QPA_PLATFORM is
// already set. The Brazilian format settings give the decimal comma and the thousands dot that the
// tests expect.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nota::SetFormatSettings(nota::BrazilianFormatSettings());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
