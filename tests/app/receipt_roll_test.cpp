// The receipt-roll reprint of a sale loaded by the number search, on the
// private MariaDB: every placement read back from the engine's job, the
// item totals in ten-thousandths with ties to even, and the two questions.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/receipt_roll.h"
#include "app/sale_lookup.h"
#include "app/app_context.h"
#include "core/dialogs.h"
#include "store_fixture.h"
#include "textprint/entry.h"
#include "textprint/print_job.h"
#include "textprint/text_printer.h"

namespace nota {
namespace {

// A full-width rule of 63 dashes; the tests compare the text placed at column 1 against it to find
// each separator line of the receipt.
const std::string kRule(63, '-');

// Counts previews instead of opening a window, and keeps the messages the
// engine's interface is asked to show.
class PreviewCounter : public TConsoleTextPrinterUi {
public:
    // Records each text and kind, so a test can check that an engine error reached the printer's
    // interface and not the program's dialog service.
    void ShowMessage(const AnsiString& text, TMessageKind kind) override { messages.push_back({text, kind}); }
    std::vector<std::pair<AnsiString, TMessageKind>> messages;
    // Only counts; the ReprintSale tests read this count to tell whether the roll's job was closed
    // into a preview.
    void RunPreview(TTextPrinter&) override { ++previews; }
    int previews = 0;
};

// Each test inserts sale 11 and its rows, calls Build, then reads the placements by (line, column)
// through At and LineHasText.
class ReceiptRollTest : public test::StoreTest {
protected:
    void SetUp() override {
        test::StoreTest::SetUp();
        // Stops here if the base set-up failed, so no SQL runs without a store.
        if (HasFatalFailure()) return;
        // The engine's text job is reached through TextJob() rather than through tp, so its open
        // flag, preview flag and entries are cleared here; otherwise another test's leftovers
        // would be counted.
        TTextJob& job = TextJob();
        job.open = false;
        job.previewShowing = false;
        job.entries.Clear();
        tp.SetUi(&ui);
        tp.UsaGerenciadorImpr = true;
        tp.TestarPorta = false;
        // The store name and phone number read back at (1,14) and (2,18).
        connection.ExecSQL("INSERT INTO configuracao (Nome, Tel1) VALUES ('LOJA CENTRO', '(12) 3456-7890')");
    }
    void TearDown() override {
        // Aborts a job that a failed assertion left open, before the store is torn down.
        if (TextJob().open) tp.Abortar();
        test::StoreTest::TearDown();
    }
    // Always sale 11, dated 2024-03-05, for customer 7; std::to_string turns a discount of 10 into
    // "10.000000", which is passed to the SQL as a number.
    void AddSale(const std::string& cliente, const std::string& descparcela, double desconto = 0,
                 const std::string& tipodesconto = "") {
        connection.ExecSQL(
            Ansi("INSERT INTO saida (Codigonota, Data, Codigocliente, Cliente, Descparcela, desconto, "
                 "tipodesconto, Tipopagamento) VALUES (11, '2024-03-05', 7, '" +
                 cliente + "', '" + descparcela + "', " + std::to_string(desconto) + ", '" + tipodesconto +
                 "', 'CREDIARIO')"));
    }
    void AddItem(int code, const char* name, const char* qt, const char* preco) {
        // qt and preco are pasted in unquoted, so "10.005" reaches the server as a decimal literal
        // and not as text.
        connection.ExecSQL(std::string("INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES "
                                       "(11, ") +
                           std::to_string(code) + ", '" + name + "', " + qt + ", " + preco + ")");
    }
    // An installment; `paid` NULL or a quoted date.
    void AddInstallment(const std::string& desc, const char* due, double valor, const char* paid) {
        // Always for sale '11', employee 4 and customer 7; paid is pasted in unquoted, so "NULL"
        // leaves the installment open and "'2024-04-03'" marks it paid.
        connection.ExecSQL(
            Ansi("INSERT INTO receber (CodigoNota, DataEmissao, CodigoFuncionario, CodigoCliente, Nome, "
                 "DescParcela, DataVenc, Valor, DataQuitacao) VALUES ('11', '2024-03-05', 4, 7, "
                 "'ANA', '" +
                 desc + "', '" + due + "', " + std::to_string(valor) + ", " + paid + ")"));
    }
    // Loads sale 11 as "Nº da Nota" does and builds its receipt.
    void Build() {
        OpenStore();
        // The details come from the search by number, as in the program, before the receipt reads
        // the datasets.
        ASSERT_EQ(SearchByNumber(*data, "11"), TLookupOutcome::Found);
        ASSERT_TRUE(BuildReceiptRoll(tp, Sources()));
        for (int i = 0; i < TextJob().entries.Count(); ++i) {
            TEntry e;
            ASSERT_TRUE(ParseEntry(TextJob().entries[i], e));
            // Texts are converted from CP1252 to UTF-8 so that expectations such as "Nº" and "À"
            // compare as written; a second entry at the same place overwrites the first.
            placed[{e.line, e.column}] = Cp1252ToUtf8(e.text);
        }
    }
    TReceiptSources Sources() {
        // In the order TReceiptSources takes them: configuration, sale, installments, items, then
        // the customer table by pointer.
        return {dm->tbConfiguracao, data->MySaida, data->MyReceber, data->MyItensSaida, &dm->tbCliente};
    }
    // The text placed at a line and column, "<none>" when nothing is.
    std::string At(int line, int column) const {
        auto it = placed.find({line, column});
        return it == placed.end() ? "<none>" : it->second;
    }
    // The map is ordered by line, then by column, so its last key holds the highest line.
    int LastLine() const { return placed.empty() ? 0 : placed.rbegin()->first.first; }
    bool LineHasText(int line) const {
        // The first placement at this line or a later one; the line has text only when that
        // placement is on this same line.
        auto it = placed.lower_bound({line, 0});
        return it != placed.end() && it->first.first == line;
    }

    PreviewCounter ui;
    TTextPrinter tp;
    std::map<std::pair<int, int>, std::string> placed;
};

// Totals are in ten-thousandths: 0.03125 × 1 is 312.5, an exact tie, so the result is the even
// 312; 10.005 × 2 gives 200100, which prints as 20,01.
TEST(ItemTotalTest, ExtendedProductRoundedToNearestTiesToEven) {
    struct Case {
        double preco, qt;
        int64_t expected;
        const char* why;
    } cases[] = {
        {10.005, 2, 200100, "10.005 is 10.00499999... in binary; the product still rounds to 20,01"},
        {0.10, 1, 1000, "0,10"},
        {0.03125, 1, 312, "an exact tie at 312.5 goes to the even 312, not away from zero"},
        {0.09375, 1, 938, "an exact tie at 937.5 goes to the even 938"},
        {0.00005, 5, 3, "2.50000000000000012 in extended; a double product would give exactly 2.5 and 2"},
        {-10.005, 2, -200100, "a returned item counts negative"},
        {1234.5678, 3, 37037034, "four decimals survive exactly"},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemTotalTenThousandths(c.preco, c.qt), c.expected) << c.why;
}

// Each item takes two lines: the code and name on 11, then the quantity, price and total on 12.
// The grand total is 20,01 + 0,10 = 20,11.
TEST_F(ReceiptRollTest, TotalsOfTwoItemsAndASaleWithoutInstallments) {
    AddSale("ANA", "2X");
    AddItem(3, "CANETA", "2", "10.005");
    AddItem(45, "CLIPE", "1", "0.10");
    Build();
    // Heading of a sale without installments: empty number, the zero day, customer 0.
    EXPECT_EQ(At(1, 14), "LOJA CENTRO") << "10 cpi: each letter two columns of the 20 cpi grid";
    EXPECT_EQ(At(3, 17), "ORCAMENTO A PRAZO");
    EXPECT_EQ(At(4, 1), "Nº..: ");
    EXPECT_EQ(At(5, 1), "Data: 30/12/1899");
    EXPECT_EQ(At(7, 1), "Cliente : 0");
    EXPECT_EQ(At(11, 1), "    3");
    EXPECT_EQ(At(11, 7), "CANETA");
    EXPECT_EQ(At(12, 7), "   2");
    EXPECT_EQ(At(12, 24), "   10,01") << "the price itself prints rounded half away from zero";
    EXPECT_EQ(At(12, 50), "    20,01");
    EXPECT_EQ(At(13, 1), "   45");
    EXPECT_EQ(At(14, 50), "     0,10");
    EXPECT_EQ(At(15, 1), kRule);
    EXPECT_EQ(At(16, 1), "Valor Total        ");
    EXPECT_EQ(At(16, 50), "     20,11");
    EXPECT_EQ(At(17, 1), "Valor a Pagar R$   ") << "no discount: the amount to pay follows the total";
    EXPECT_EQ(At(17, 50), "     20,11");
    EXPECT_EQ(At(19, 1), "Condicao de Pagto.:");
    EXPECT_EQ(At(21, 1), "Data de Vencimento        Parcela R$        Situacao");
    EXPECT_EQ(At(23, 1), kRule) << "no installment lines: the footer follows";
    // The page is 15 lines longer than the footer's line: 23 + 15 = 38, and likewise 27 + 15 = 42
    // and 19 + 15 = 34 in the tests below.
    EXPECT_EQ(tp.TamanhoQteLinhas, 38);
}

TEST_F(ReceiptRollTest, ThreeItemsTwoInstallmentsLaidOutLineByLine) {
    AddSale("ANA", "2X");
    AddItem(1, "CAMISA", "1", "50");
    AddItem(2, "CALCA", "2", "80");
    AddItem(3, "MEIA", "3", "5");
    AddInstallment("2X", "2024-04-05", 112.5, "'2024-04-03'");
    AddInstallment("2X", "2024-05-05", 112.5, "NULL");
    Build();
    EXPECT_EQ(At(2, 18), "(12) 3456-7890");
    EXPECT_EQ(At(4, 1), "Nº..: 11");
    EXPECT_EQ(At(5, 1), "Data: 05/03/2024");
    EXPECT_EQ(At(5, 38), "Vendedor(a): 4");
    EXPECT_EQ(At(6, 1), kRule);
    EXPECT_EQ(At(7, 1), "Cliente : 7");
    EXPECT_EQ(At(7, 27), " - : ANA");
    EXPECT_EQ(At(8, 1), kRule);
    EXPECT_EQ(At(9, 1), "Codigo   Descricao do Produto   ");
    EXPECT_EQ(At(10, 1), kRule);
    for (int line : {11, 13, 15}) EXPECT_TRUE(LineHasText(line) && At(line, 1) != kRule) << line;
    EXPECT_EQ(At(16, 1), "Qtd.:");
    EXPECT_EQ(At(16, 18), "Preco:");
    EXPECT_EQ(At(16, 40), "Total:");
    EXPECT_EQ(At(16, 50), "    15,00");
    EXPECT_EQ(At(17, 1), kRule);
    EXPECT_EQ(At(18, 50), "    225,00");
    EXPECT_EQ(At(19, 1), "Valor a Pagar R$   ");
    EXPECT_EQ(At(20, 1), kRule);
    EXPECT_EQ(At(21, 1), "Condicao de Pagto.:2X");
    EXPECT_FALSE(LineHasText(22));
    EXPECT_EQ(At(23, 1), "Data de Vencimento        Parcela R$        Situacao");
    EXPECT_FALSE(LineHasText(24));
    EXPECT_EQ(At(25, 1), "05/04/2024");
    EXPECT_EQ(At(25, 25), "      112,50");
    EXPECT_EQ(At(25, 50), "Pago");
    EXPECT_EQ(At(26, 1), "05/05/2024");
    EXPECT_EQ(At(26, 50), "Aberto") << "an empty payment date";
    // Footer from G = 27.
    EXPECT_EQ(At(27, 1), kRule);
    EXPECT_EQ(At(28, 13), "Obrigado pela preferencia");
    EXPECT_EQ(At(29, 19), "VOLTE SEMPRE");
    EXPECT_EQ(At(30, 12), "NAO VALE COMO CUPOM FISCAL");
    EXPECT_EQ(At(31, 1), kRule);
    EXPECT_EQ(At(33, 1), kRule);
    EXPECT_EQ(At(34, 20), "Assinatura");
    EXPECT_EQ(At(41, 1), " ");
    EXPECT_EQ(LastLine(), 41);
    EXPECT_EQ(tp.TamanhoQteLinhas, 42);
    EXPECT_EQ(tp.TamanhoQteColunas, 70);
    EXPECT_EQ(tp.FonteTamanhoPadrao, TSize::S20cpp);
    EXPECT_TRUE(data->MyItensSaida.Eof() && data->MyReceber.Eof()) << "the loops leave both lists at Eof";
    EXPECT_TRUE(dm->tbCliente.Active());
}

TEST_F(ReceiptRollTest, CashSaleHasNoDueDatesAndTheFooterTwoLinesAfterTheCondition) {
    // With a cash payment, the blank line after the condition is followed by the footer: the
    // due-date heading and the installment lines are left out.
    AddSale("VENDA A VISTA", "VENDA À VISTA");
    AddItem(1, "CAMISA", "1", "50");
    AddInstallment("VENDA À VISTA", "2024-03-05", 50, "'2024-03-05'");
    Build();
    EXPECT_EQ(At(3, 17), "ORCAMENTO Á VISTA");
    EXPECT_EQ(At(17, 1), "Condicao de Pagto.:VENDA À VISTA");
    EXPECT_FALSE(LineHasText(18));
    EXPECT_EQ(At(19, 1), kRule) << "footer at G = 19";
    EXPECT_EQ(tp.TamanhoQteLinhas, 34);
    for (const auto& [pos, text] : placed) {
        EXPECT_EQ(text.find("Data de Vencimento"), std::string::npos);
        EXPECT_NE(text, "Pago");
    }
}

// The label follows tipodesconto case by case. "percentual" in lower case gets the R$ label, so
// the comparison is case-sensitive. The 10 discount prints as 10,00, while the amount to pay stays
// at the 50,00 total.
TEST_F(ReceiptRollTest, DiscountLineByItsKindAndNotSubtracted) {
    struct Case {
        const char* tipo;
        const char* label;
    } cases[] = {
        {"PERCENTUAL", "Desconto %        "}, {"VALOR", "Desconto R$        "}, {"percentual", "Desconto R$        "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo);
        // Each case starts from empty sales and items; resetting placed, data and dm below lets
        // the next Build open the store afresh.
        connection.ExecSQL("DELETE FROM saida; DELETE FROM itenssaida");
        AddSale("ANA", "2X", 10, c.tipo);
        AddItem(1, "CAMISA", "1", "50");
        placed.clear();
        Build();
        EXPECT_EQ(At(14, 1), "Valor Total        ");
        EXPECT_EQ(At(15, 1), c.label);
        EXPECT_EQ(At(15, 50), "     10,00");
        EXPECT_EQ(At(16, 1), "Valor a Pagar R$   ");
        EXPECT_EQ(At(16, 50), "     50,00");
        tp.Abortar();
        data.reset();
        dm.reset();
    }
}

// The first answer of No ends the action after one question. Yes, then No runs the A4 callback
// once. Yes twice previews the roll instead of running the A4 callback again.
TEST_F(ReceiptRollTest, TheQuestionsDecideWhatPrints) {
    AddSale("ANA", "2X");
    AddItem(1, "CAMISA", "1", "50");
    OpenStore();
    ASSERT_EQ(SearchByNumber(*data, "11"), TLookupOutcome::Found);
    TScriptedDialogService dialogs;
    const TAppContext asked("MARIA", dialogs);
    int a4 = 0;
    auto runA4 = [&] { ++a4; };

    dialogs.Answer(mrNo);
    ReprintSale(asked, tp, Sources(), runA4);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const TMessageRequest& first = dialogs.Shown()[0];
    EXPECT_EQ(first.Text, "Deseja Reimprimir Nota?");
    EXPECT_EQ(first.Caption, Ansi("Atenção"));
    EXPECT_EQ(first.Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(first.Buttons, unsigned(mbYesNo));
    EXPECT_EQ(first.DefaultButton, mrNo);
    EXPECT_EQ(TextJob().entries.Count(), 0);
    EXPECT_EQ(ui.previews + a4, 0) << "No prints nothing";

    dialogs.Clear();
    dialogs.Answer(mrYes);
    dialogs.Answer(mrNo);
    ReprintSale(asked, tp, Sources(), runA4);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[1].Text, "Reimprimir o Documento em Bobina?");
    EXPECT_EQ(dialogs.Shown()[1].DefaultButton, mrNo);
    EXPECT_EQ(a4, 1);
    EXPECT_EQ(ui.previews, 0);

    dialogs.Clear();
    dialogs.Answer(mrYes);
    dialogs.Answer(mrYes);
    ReprintSale(asked, tp, Sources(), runA4);
    EXPECT_EQ(ui.previews, 1) << "the roll closes its job into the preview";
    EXPECT_EQ(a4, 1);
    EXPECT_FALSE(TextJob().open);

    // The sale list on another sale than the loaded details: no roll.
    dialogs.Clear();
    dialogs.Answer(mrYes);
    dialogs.Answer(mrYes);
    // The fifth argument returns false, standing for a sale list on another sale; after two
    // answers of Yes, no job opens and the preview count stays at 1.
    ReprintSale(asked, tp, Sources(), runA4, [] { return false; });
    EXPECT_EQ(ui.previews, 1);
    EXPECT_FALSE(TextJob().open);
}

// The engine refuses the roll (a job left open elsewhere): the action shows
// the engine's numbered error as the print messages are shown, under the
// print windows' own caption, and carries on; nothing is previewed.
TEST_F(ReceiptRollTest, AnEngineErrorOnTheRollIsShownThroughThePrintWindows) {
    AddSale("ANA", "2X");
    AddItem(1, "CAMISA", "1", "50");
    OpenStore();
    ASSERT_EQ(SearchByNumber(*data, "11"), TLookupOutcome::Found);
    TScriptedDialogService dialogs;
    const TAppContext asked("MARIA", dialogs);
    // A second printer opens the engine's job first, so tp's roll is refused with the engine's
    // error #01.
    TTextPrinter other;
    ASSERT_TRUE(other.Abrir());
    dialogs.Answer(mrYes);
    dialogs.Answer(mrYes);
    // The error is shown through ui rather than thrown, so the action returns normally.
    EXPECT_NO_THROW(ReprintSale(asked, tp, Sources(), [] {}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].first, Ansi("Erro #01 - (ABRIR) Relatório já foi aberto..."));
    EXPECT_EQ(ui.messages[0].second, TMessageKind::Error);
    EXPECT_EQ(ui.previews, 0);
    EXPECT_EQ(dialogs.Shown().size(), 2u) << "only the two questions went to the program's boxes";
}

}  // namespace
}  // namespace nota
