// The main window, offscreen, on a database of its own: where every control
// sits, the caption, the tab order, the search box, the grids' key rules,
// an unreachable server and closing before any search. Every message box is
// answered through the scripted dialog service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QShowEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_context.h"
#include "app/connecting_window.h"
#include "app/data_module.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "support/fake_smtp_server.h"
#include "mail/mail_sender_thread.h"
#include "report/window/report_preview_form.h"
#include "textprint/print_job.h"
#include "ui/db_grid.h"
#include "ui/error_report.h"
#include "ui/focus_ring.h"
#include "ui/qt_dialog_service.h"
#include "ui/qt_text.h"
#include "ui/qt_translations.h"
#include "ui/qt_ui_dispatcher.h"

namespace nota::test {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The test program's context, made once in main as the program makes its
// own: the operator MARIA, and every box answered by a scripted service.
TScriptedDialogService& Dialogs() {
    static TScriptedDialogService dialogs;
    return dialogs;
}
TAppContext& Context() {
    static TAppContext context("MARIA", Dialogs());
    return context;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A database with the retail schema, one store and five sales: 11 with an
// item and two installments, 12 already cancelled, 110 without details,
// 320 cancelled and 302 issued with an NFC-e.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Env("NOTA_DB_PORT").empty()) << "start the private server (scripts/db.sh) and export NOTA_DB_*";
        SetUiDispatcher(&ui_);
        SetFormatSettings(BrazilianFormatSettings());
        dialogs_.Clear();
        const std::string name = "nota_window_" + std::to_string(getpid());
        TMyConnection admin;
        admin.SetServer(Env("NOTA_DB_HOST"));
        admin.SetPort(std::atoi(Env("NOTA_DB_PORT").c_str()));
        admin.SetUsername(Env("NOTA_DB_USER"));
        admin.SetPassword(Env("NOTA_DB_PASSWORD"));
        admin.ExecSQL("DROP DATABASE IF EXISTS " + name);
        admin.ExecSQL("CREATE DATABASE " + name);
        database_ = name;
        admin.SetDatabase(database_);
        admin.ExecSQL(ReadFile(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql"));
        admin.ExecSQL(
            "INSERT INTO configuracao (Nome) VALUES ('LOJA CENTRO');"
            "INSERT INTO saida (Codigonota, Data, Codigocliente, Cliente, Total, Valor, Condicao, Tipopagamento) VALUES"
            " (11, '2024-03-05', 7, 'ANA', 1234.5, 617.25, '2X', 'CREDIARIO'),"
            " (12, '2024-03-06', 8, 'BIA', 10, 10, 'A VISTA', 'CANCELADO'),"
            " (110, '2024-03-07', 9, 'CAIO', 5, 5, 'A VISTA', 'DINHEIRO'),"
            " (320, '2024-03-08', 9, 'CAIO', 5, 5, 'A VISTA', 'CANCELADO');"
            "INSERT INTO saida (Codigonota, Data, Cliente, Total, Tipopagamento, nfce) VALUES"
            " (302, '2024-03-09', 'DUDA', 8, 'DINHEIRO', '3524');"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES (11, 3, 'CAMISA', 3, 2.5);"
            "INSERT INTO receber (CodigoNota, Controles, Nome, Valor, DataVenc) VALUES"
            " ('11', '11/1', 'ANA', 617.25, '2024-04-05'), ('11', '11/2', 'ANA', 617.25, '2024-05-05');");
        ini_ = ::testing::TempDir() + "Admin_window_" + std::to_string(getpid()) + ".ini";
        WriteIni(Env("NOTA_DB_PORT"));
    }
    void TearDown() override {
        // Notices still on their way end before the window goes.
        WaitForMailSenderThreads(30000, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        window_.reset();
        dm_.reset();
        if (database_.empty()) return;
        TMyConnection admin;
        admin.SetServer(Env("NOTA_DB_HOST"));
        admin.SetPort(std::atoi(Env("NOTA_DB_PORT").c_str()));
        admin.SetUsername(Env("NOTA_DB_USER"));
        admin.SetPassword(Env("NOTA_DB_PASSWORD"));
        admin.ExecSQL("DROP DATABASE IF EXISTS " + database_);
        std::remove(ini_.c_str());
        SetUiDispatcher(nullptr);
    }
    void WriteIni(const std::string& port) {
        std::ofstream(ini_) << "[LOCAL]\nPORTA=" << port << "\nSERVIDOR=" << Env("NOTA_DB_HOST")
                            << "\nBANCO=" << database_ << "\n[CANCELAMENTO]\nDBUSUARIO=" << Env("NOTA_DB_USER")
                            << "\nDBSENHA=" << Env("NOTA_DB_PASSWORD") << "\n";
    }
    // Start-up as the program runs it: the data module's handler, its error
    // reported, then the window.
    TCancelamentoNota& Start() {
        dm_ = std::make_unique<TDM>(Context(), ini_);
        ErrorReportOf(Context()).Run([&] { CreateDataModuleShowingLogin(*dm_, nullptr); });
        window_ = std::make_unique<TCancelamentoNota>(Context(), *dm_, nullptr);
        window_->show();
        return *window_;
    }
    int Count(const std::string& sql) {
        TMyQuery q;
        q.SetConnection(&dm_->MyConnection1);
        q.SQL().SetText(sql);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

    // The mail server the notices go to: "1" where nothing listens.
    void MailServerAt(const std::string& port) {
        std::ofstream(ini_, std::ios::app) << "SMTPHOST=127.0.0.1\nSMTPREMETENTE=avisos@loja.test\n"
                                              "SMTPUSUARIO=ana\nSMTPSENHA=s3nha\n[GERAL]\nEMAIL1=g@loja.test\nPORTA="
                                           << port << "\nSSL=0\nTLS=0\n";
    }
    // Waits (serving the window) until every background notice has ended.
    static void PumpNotices() {
        ASSERT_TRUE(
            WaitForMailSenderThreads(30000, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }));
        QCoreApplication::processEvents();
    }
    void Search(const char* typed, QAbstractButton* button) {
        window_->edtLocalizar->clear();
        QTest::keyClicks(window_->edtLocalizar, typed);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::vector<AnsiString> Texts() const {
        std::vector<AnsiString> texts;
        for (const TMessageRequest& r : dialogs_.Shown()) texts.push_back(Cp1252ToUtf8(r.Text));
        return texts;
    }

    TScriptedDialogService& dialogs_ = Dialogs();
    TDialogServiceScope scope_{dialogs_};  // the grids' own boxes
    TQtUiDispatcher ui_;
    std::string database_;
    std::string ini_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TCancelamentoNota> window_;
};

TEST_F(WindowTest, CaptionNamesOperatorStoreDatabaseAndServer) {
    TCancelamentoNota& w = Start();
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(FromQString(w.windowTitle()),
              "Atualizado 09-01-2025 / 19:30  - Nome do Usuario : MARIA - LOJA CENTRO - " + database_ + " - " +
                  Env("NOTA_DB_HOST"));
    EXPECT_EQ(w.App.NomeUsuario(), "MARIA");
    EXPECT_EQ(ComposeCaption("MARIA", "LOJA CENTRO", "retail", "10.0.0.5"),
              "Atualizado 09-01-2025 / 19:30  - Nome do Usuario : MARIA - LOJA CENTRO - retail - 10.0.0.5");
    EXPECT_TRUE(dm_->tbConfiguracao.Active());
    EXPECT_TRUE(dm_->tbsetup_i.Active());
    EXPECT_FALSE(dm_->tbCliente.Active());
}

TEST_F(WindowTest, EveryControlWhereTheLayoutPutsIt) {
    TCancelamentoNota& w = Start();
    EXPECT_EQ(w.size(), QSize(864, 623));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Case {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    };
    const Case cases[] = {
        {w.GroupBox1, &w, {0, 0, 864, 63}},
        {w.Label1, w.GroupBox1, {7, 7, 147, 24}},
        {w.edtLocalizar, w.GroupBox1, {4, 32, 605, 22}},
        {w.BitBtn3, w.GroupBox1, {629, 16, 113, 41}},
        {w.BitBtn4, w.GroupBox1, {745, 16, 113, 41}},
        {w.DBGrid1, &w, {0, 63, 864, 79}},
        {w.Label2, &w, {264, 144, 219, 29}},
        {w.DBGrid2, &w, {0, 176, 859, 241}},
        {w.Label3, &w, {256, 420, 223, 29}},
        {w.DBGrid3, &w, {0, 454, 649, 132}},
        {w.mmoProcesso, &w, {657, 436, 201, 145}},
        {w.Panel1, &w, {0, 586, 864, 37}},
        {w.BitBtn5, w.Panel1, {4, 6, 105, 25}},
        {w.BitBtn6, w.Panel1, {111, 6, 105, 25}},
        {w.BitBtn2, w.Panel1, {219, 6, 105, 25}},
        {w.Label4, w.Panel1, {330, 4, 527, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->parentWidget(), c.parent);
        EXPECT_EQ(c.control->geometry(), c.geometry);
    }

    // The search box and both searches have accelerators: Alt+D, Alt+N, Alt+L.
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("&Digite os Dados"));
    EXPECT_EQ(w.Label1->buddy(), w.edtLocalizar);
    EXPECT_EQ(w.BitBtn3->text(), QString::fromUtf8("&Nº da Nota"));
    EXPECT_EQ(w.BitBtn4->text(), QString::fromUtf8("Nome do C&liente"));
    EXPECT_EQ(w.BitBtn5->text(), "&Cancela Venda");
    EXPECT_EQ(w.BitBtn6->text(), "&Imprimir Venda");
    EXPECT_EQ(w.BitBtn2->text(), "Cancelar");
    EXPECT_EQ(w.BitBtn5->toolTip(), "Cancelar a Venda");
    EXPECT_EQ(w.BitBtn6->toolTip(), "Reimprimir a Venda");
    EXPECT_EQ(w.mmoProcesso->toPlainText(), "mmoProcesso");
    EXPECT_TRUE(w.mmoProcesso->isReadOnly());
    EXPECT_EQ(w.Label4->text(), "Aguarde um momento !!!");
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{w.BitBtn2, w.BitBtn3, w.BitBtn4, w.BitBtn5, w.BitBtn6}) {
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(b->icon().isNull());
    }
    // Hidden at start: both actions and the status text.
    EXPECT_FALSE(w.BitBtn5->isVisible());
    EXPECT_FALSE(w.BitBtn6->isVisible());
    EXPECT_FALSE(w.Label4->isVisible());
    EXPECT_TRUE(w.BitBtn2->isVisible());
    EXPECT_EQ(w.Label1->font().pixelSize(), 19);
    EXPECT_EQ(w.Label2->font().pixelSize(), 23);
    EXPECT_EQ(w.edtLocalizar->font().pixelSize(), 13);

    // No caption is cut: each text fits its box in the face it is drawn with.
    for (QLabel* l : {w.Label1, w.Label2, w.Label3, w.Label4}) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text().remove('&')), l->width());
    }
    // Bottom bar: picture, a small gap and the caption side by side inside
    // the bevel. Search bar: the caption under the picture.
    for (QPushButton* b : {w.BitBtn2, w.BitBtn5, w.BitBtn6}) {
        SCOPED_TRACE(b->objectName().toStdString());
        const int content =
            b->iconSize().width() + 4 + QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&'));
        EXPECT_LE(content, b->width() - 6);
    }
    for (QToolButton* b : {w.BitBtn3, w.BitBtn4}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_LE(b->sizeHint().width(), b->width());
        EXPECT_LE(b->sizeHint().height(), b->height());
    }
}

TEST_F(WindowTest, TabOrderRunsSearchBarBottomBarLogThenGrids) {
    TCancelamentoNota& w = Start();
    w.BitBtn5->show();
    w.BitBtn6->show();
    const QWidget* expected[] = {w.edtLocalizar, w.BitBtn3,     w.BitBtn4, w.BitBtn2, w.BitBtn5,
                                 w.BitBtn6,      w.mmoProcesso, w.DBGrid1, w.DBGrid2, w.DBGrid3};
    std::vector<const QWidget*> order;
    QWidget* at = w.edtLocalizar;
    do {
        if (at->focusPolicy() & Qt::TabFocus) order.push_back(at);
        at = at->nextInFocusChain();
    } while (at != w.edtLocalizar && order.size() < 20);
    ASSERT_GE(order.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(order[i], expected[i]) << i;
}

// Types text as a keyboard does, one key event per character (QTest's own
// helper knows only ASCII keys).
void Type(QWidget* target, const char* utf8) {
    for (QChar ch : QString::fromUtf8(utf8)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

TEST_F(WindowTest, SearchBoxUpperCasesWithTheCodePageRules) {
    TCancelamentoNota& w = Start();
    Type(w.edtLocalizar, "joão ç é ÿ");
    EXPECT_EQ(w.edtLocalizar->text(), QString::fromUtf8("JOÃO Ç É Ÿ"));
    w.edtLocalizar->clear();
    Type(w.edtLocalizar, "ß 1a");  // no capital ß in the code page
    EXPECT_EQ(w.edtLocalizar->text(), QString::fromUtf8("ß 1A"));
}

TEST_F(WindowTest, SearchFillsTheGridsWithMasksAndShowsTheActions) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_TRUE(w.BitBtn5->isVisible());
    EXPECT_TRUE(w.BitBtn6->isVisible());
    QAbstractItemModel* sales = w.DBGrid1->model();
    ASSERT_EQ(sales->rowCount(), 2);  // 11 and 110; 12 is cancelled
    EXPECT_EQ(sales->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Nº Controle"));
    EXPECT_EQ(sales->headerData(1, Qt::Horizontal).toString(), "Data");  // the column's own name
    EXPECT_EQ(sales->data(sales->index(0, 0)).toString(), "11");
    EXPECT_EQ(sales->data(sales->index(0, 1)).toString(), "05/03/2024");
    EXPECT_EQ(sales->data(sales->index(0, 4)).toString(), "1.234,50");
    EXPECT_EQ(sales->headerData(0, Qt::Vertical).toString(), QString(QChar(0x25B6)));  // the row indicator
    EXPECT_EQ(w.DBGrid2->model()->rowCount(), 2);
    QAbstractItemModel* items = w.DBGrid3->model();
    ASSERT_EQ(items->rowCount(), 1);
    EXPECT_EQ(items->data(items->index(0, 3)).toString(), "3,00");
    EXPECT_EQ(items->data(items->index(0, 4)).toString(), "R$ 7,50");  // Preco x Qt, money format
    EXPECT_EQ(w.DBGrid1->columnWidth(3), 304);
    EXPECT_TRUE(w.lblQtdVendas->isVisible());
    EXPECT_EQ(w.lblQtdVendas->text(), "2 vendas na lista");

    // Nothing found: reported, focus back in the box, the actions hidden.
    w.edtLocalizar->clear();
    QTest::keyClicks(w.edtLocalizar, "ABC");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Text, Ansi("Numero da Nota não Encontrado!!!"));
    EXPECT_EQ(dialogs_.Shown()[0].Caption, Ansi("Atenção"));
    EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_FALSE(w.BitBtn5->isVisible());
    EXPECT_FALSE(w.BitBtn6->isVisible());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(w.lblQtdVendas->text(), "0 vendas na lista");
}

// A number that the search hides says why, so a typing mistake and a sale
// the module may not touch are told apart.
TEST_F(WindowTest, NotFoundSaysWhyAStoredSaleIsHidden) {
    Start();
    struct Case {
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"320", "A venda 320 já está cancelada"},
        {"302", "A venda 302 tem NFC-e"},
        {"12", "A venda 12 já está cancelada"},  // found by the pattern, hidden by the filter
        {"999", "Numero da Nota não Encontrado!!!"},
        {"0320", "Numero da Nota não Encontrado!!!"},  // not how sale 320 is written
        {"32 0", "Numero da Nota não Encontrado!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_.Clear();
        Search(c.typed, window_->BitBtn3);
        ASSERT_EQ(dialogs_.Shown().size(), 1u);
        EXPECT_EQ(Texts()[0], c.said);
        EXPECT_EQ(dialogs_.Shown()[0].Caption, Ansi("Atenção"));
        EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtWarning);
        EXPECT_FALSE(window_->BitBtn5->isVisible());
    }
}

// Clicking another sale of the list loads its details in the lower grids,
// so the buttons act on the sale the operator sees selected; clicking the
// first one again brings its details back.
TEST_F(WindowTest, ClickingAnotherSaleLoadsItsDetails) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_EQ(w.DBGrid1->model()->rowCount(), 2);
    ASSERT_EQ(w.DBGrid3->model()->rowCount(), 1);
    auto clickRow = [&](int row) {
        const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->model()->index(row, 0));
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickRow(1);
    EXPECT_EQ(w.Data.LoadedSale, "110");
    EXPECT_EQ(w.DBGrid2->model()->rowCount(), 0) << "sale 110 has no installments";
    EXPECT_EQ(w.DBGrid3->model()->rowCount(), 0) << "nor items";
    clickRow(0);
    EXPECT_EQ(w.Data.LoadedSale, "11");
    EXPECT_EQ(w.DBGrid2->model()->rowCount(), 2);
    EXPECT_EQ(w.DBGrid3->model()->rowCount(), 1);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// The largest total the "#,##0.00" mask and the money format show for a
// sale (999.999,99) fits every "Total R$" cell without being cut off, and
// the item list still needs no horizontal scrolling.
TEST_F(WindowTest, LargestTotalsFitTheirColumns) {
    TCancelamentoNota& w = Start();
    dm_->MyConnection1.ExecSQL(
        "UPDATE saida SET Total = 999999.99 WHERE Codigonota = 110;"
        "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES (110, 4, 'SOFA', 1, 999999.99);"
        "INSERT INTO receber (CodigoNota, Controles, Nome, Valor, Total) VALUES ('110', '110/1', 'CAIO', 5, "
        "999999.99);");
    QTest::keyClicks(w.edtLocalizar, "110");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(dialogs_.Shown().empty());

    struct Case {
        TDBGrid* grid;
        int column;
        const char* shown;
    };
    for (const Case& c :
         {Case{w.DBGrid1, 4, "999.999,99"}, Case{w.DBGrid2, 6, "999.999,99"}, Case{w.DBGrid3, 4, "R$ 999.999,99"}}) {
        SCOPED_TRACE(c.grid->objectName().toStdString());
        QAbstractItemModel* m = c.grid->model();
        ASSERT_GE(m->rowCount(), 1);
        EXPECT_EQ(m->headerData(c.column, Qt::Horizontal).toString(), "Total R$");
        const QModelIndex at = m->index(0, c.column);
        ASSERT_EQ(m->data(at).toString(), c.shown);
        // A cell's text is elided when it is wider than the cell less the
        // item delegate's margin on both sides.
        const int margin = c.grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, c.grid) + 1;
        EXPECT_LE(c.grid->fontMetrics().horizontalAdvance(c.shown) + 2 * margin, c.grid->visualRect(at).width());
    }
    EXPECT_EQ(w.DBGrid3->horizontalScrollBar()->maximum(), 0);
}

// The grids' key rules, on the installments of sale 11 (two rows): what the
// question is answered, whether it is asked, and what is left. The question
// names the row, in Portuguese, with "Não" as the default; each deletion
// leaves a log line naming the table and the row.
TEST_F(WindowTest, GridDeleteKeysAsATable) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        TModalResult answer;
        bool asks;
        int rowsLeft;
    };
    const Case cases[] = {
        {"Ctrl+Delete is swallowed", Qt::ControlModifier, mrYes, false, 2},
        {"plain Delete does nothing", Qt::NoModifier, mrYes, false, 2},
        {"Ctrl+Shift+Delete, Não", Qt::ControlModifier | Qt::ShiftModifier, mrNo, true, 2},
        {"Ctrl+Shift+Delete, closed box", Qt::ControlModifier | Qt::ShiftModifier, mrCancel, true, 2},
        {"Ctrl+Alt+Delete, Sim deletes", Qt::ControlModifier | Qt::AltModifier, mrYes, true, 1},
        {"Ctrl+Shift+Delete, Sim deletes", Qt::ControlModifier | Qt::ShiftModifier, mrYes, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.Clear();
        dialogs_.Answer(c.answer);
        w.DBGrid2->setFocus();
        QTest::keyClick(w.DBGrid2, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(dialogs_.Shown().size(), c.asks ? 1u : 0u);
        if (c.asks && !dialogs_.Shown().empty()) {
            // The current row: the first until it goes, then the second.
            EXPECT_EQ(Texts()[0], c.rowsLeft == 0
                                      ? "Excluir a parcela 11/2 da venda 11, vencimento 05/05/2024, R$ 617,25?"
                                      : "Excluir a parcela 11/1 da venda 11, vencimento 05/04/2024, R$ 617,25?");
            EXPECT_EQ(dialogs_.Shown()[0].Buttons, mbYesNo);
            EXPECT_EQ(dialogs_.Shown()[0].DefaultButton, mrNo);
            EXPECT_EQ(dialogs_.Shown()[0].Caption, Ansi("Atenção"));
        }
        EXPECT_EQ(w.DBGrid2->model()->rowCount(), c.rowsLeft);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM receber WHERE CodigoNota = '11'"), c.rowsLeft);
    }
    // Each deletion is in the log, with the table, the row's key and values
    // and the operator.
    const QStringList lines = w.mmoProcesso->toPlainText().split('\n');
    ASSERT_EQ(lines.filter(QString::fromUtf8("Parcela excluída da tabela receber")).size(), 2)
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QString::fromUtf8("Parcela excluída da tabela receber (Controle=")).size() == 2);
    EXPECT_TRUE(lines
                    .filter(QString::fromUtf8("a parcela 11/1 da venda 11, vencimento 05/04/2024, R$ 617,25, "
                                              "operador MARIA"))
                    .size() == 1);
    // Ctrl+Delete in the other grids deletes nothing either.
    for (TDBGrid* g : {w.DBGrid1, w.DBGrid3}) {
        dialogs_.Clear();
        const int rows = g->model()->rowCount();
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(dialogs_.Shown().empty());
        EXPECT_EQ(g->model()->rowCount(), rows);
    }
}

TEST_F(WindowTest, UnreachableServerIsReportedAndTheWindowStillOpens) {
    WriteIni("1");  // nothing listens on port 1
    TCancelamentoNota& w = Start();
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Caption, "Cancelamento de Notas");
    EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtError);
    // A Portuguese sentence naming the server, the port and where they are
    // set, then the connection's own text unchanged.
    const std::string shown = Texts()[0];
    const std::string preface = "Não foi possível conectar ao banco de dados (servidor " + Env("NOTA_DB_HOST") +
                                ", porta 1). Verifique se o servidor está ligado e acessível pela rede, e SERVIDOR e "
                                "PORTA da seção [LOCAL] do Admin.ini.\n\n";
    EXPECT_EQ(shown.substr(0, preface.size()), preface);
    EXPECT_EQ(shown.substr(preface.size()).rfind("Can't connect to MySQL server on '" + Env("NOTA_DB_HOST") + "'", 0),
              0u)
        << shown;
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(dm_->tbConfiguracao.Active());
    EXPECT_FALSE(dm_->tbsetup_i.Active());
    EXPECT_EQ(FromQString(w.windowTitle()), "Atualizado 09-01-2025 / 19:30  - Nome do Usuario : MARIA -  - " +
                                                database_ + " - " + Env("NOTA_DB_HOST"));

    // A search now fails with its own error, shown the same way; the
    // program carries on.
    dialogs_.Clear();
    QTest::keyClicks(w.edtLocalizar, "1");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Caption, "Cancelamento de Notas");
    EXPECT_FALSE(w.BitBtn5->isVisible());
}

TEST_F(WindowTest, CancelarClosesBeforeAnySearchWithEverythingClosed) {
    TCancelamentoNota& w = Start();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs_.Shown().empty());
    for (TDataSet* ds : {static_cast<TDataSet*>(&w.Data.MyReceber), static_cast<TDataSet*>(&w.Data.MySaida),
                         static_cast<TDataSet*>(&w.Data.MyItensSaida), static_cast<TDataSet*>(&w.Data.MyCancelNota),
                         static_cast<TDataSet*>(&w.Data.MyLog), static_cast<TDataSet*>(&w.Data.QryTotalSaida),
                         static_cast<TDataSet*>(&w.Data.MyCaixa)})
        EXPECT_FALSE(ds->Active()) << ds->Name;
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Label4->isVisible());
}

TEST_F(WindowTest, ClosingAfterASearchDeactivatesTheWindowsDatasets) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(w.Data.MySaida.Active());
    w.Timer1.start();
    w.close();
    EXPECT_FALSE(w.Data.MySaida.Active());
    EXPECT_FALSE(w.Data.MyReceber.Active());
    EXPECT_FALSE(w.Data.MyCaixa.Active());
    EXPECT_TRUE(w.Data.MyProduto.Active());  // left as it was
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
}

// Waits (pumping events) for the top-level window named `objectName` to be
// up, then hands it to `use` and closes it; the reprint's previews are
// modal and return only when closed.
void WhenWindowOpens(const char* objectName, std::function<void(QWidget&)> use) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, objectName, use] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != objectName || !w->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            QApplication::processEvents();
            use(*w);
            w->close();
            return;
        }
    });
    poll->start(20);
}

TEST_F(WindowTest, PrintButtonAnsweredNoPrintsNothingAndKeepsTheSaleLoaded) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    dialogs_.Answer(mrNo);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Text, "Deseja Reimprimir Nota?");
    // Nothing changed: the sale is still there to cancel or print.
    EXPECT_TRUE(w.BitBtn5->isVisible());
    EXPECT_TRUE(w.BitBtn6->isVisible());
    EXPECT_FALSE(TextJob().open);
}

TEST_F(WindowTest, PrintButtonOnTheRollShowsTheStripedPreview) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    dialogs_.Answer(mrYes);
    dialogs_.Answer(mrYes);
    bool shown = false;
    WhenWindowOpens("TextPreviewForm", [&](QWidget& preview) {
        shown = true;
        EXPECT_TRUE(TextJob().open);
        EXPECT_EQ(w.TextPrinter1.TamanhoQteLinhas, 38);  // one item, two installments: G = 23
        preview.grab().save(QString::fromStdString(::testing::TempDir()) + "receipt_preview.png");
    });
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_FALSE(TextJob().open) << "the preview's close ends the job";
    EXPECT_TRUE(w.BitBtn5->isVisible());
}

// Waits (pumping events) for the report preview to hold its pages, then
// notes which of `words` its pages show, whether it is maximised, and
// closes it. The preview is up before its pages are generated, and the
// generation runs in this thread: the poll must not wait inside it.
void WhenReportIsReady(const QStringList& words, QStringList& found, bool& maximised) {
    auto* poll = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, words, &found, &maximised, ticks] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TReportPreviewForm*>(w);
            if (!form || !form->isVisible() || form->PageCount() == 0) continue;
            // The first word shows once the pages are done; a report that
            // never shows it is given five seconds.
            form->Search(words.value(0));
            if (form->SearchResults().filter(words.value(0)).isEmpty() && ++*ticks < 250) return;
            poll->stop();
            poll->deleteLater();
            maximised = form->isMaximized();
            for (const QString& word : words) {
                form->Search(word);
                if (!form->SearchResults().filter(word).isEmpty()) found << word;
            }
            form->close();
            return;
        }
    });
    poll->start(20);
}

// The A4 report is of the sale on screen, whatever the search box holds:
// after the number search, with another number typed but not searched, and
// after a search by name (the box then holds a name, not a sale number).
TEST_F(WindowTest, PrintButtonOnA4PrintsTheLoadedSale) {
    TCancelamentoNota& w = Start();
    dm_->MyConnection1.ExecSQL(
        "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES (110, 4, 'SOFA', 1, 5);"
        "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco, nfce) VALUES (302, 6, 'MESA', 1, 8, "
        "'3524');");
    struct Case {
        const char* name;
        const char* searched;
        QAbstractButton* button;
        const char* typedAfter;  // left in the box, not searched
    };
    const Case cases[] = {
        {"after the number search", "11", w.BitBtn3, nullptr},
        {"with 110 typed, not searched", "11", w.BitBtn3, "110"},
        {"with an NFC-e sale's number typed", "11", w.BitBtn3, "302"},
        {"after a name search", "ANA", w.BitBtn4, nullptr},
        {"with a name typed after the name search", "ANA", w.BitBtn4, "CAIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search(c.searched, c.button);
        if (c.typedAfter) {
            w.edtLocalizar->clear();
            QTest::keyClicks(w.edtLocalizar, c.typedAfter);
        }
        dialogs_.Clear();
        dialogs_.Answer(mrYes);
        dialogs_.Answer(mrNo);
        QStringList found;
        bool maximised = false;
        WhenReportIsReady({"CAMISA", "SOFA", "MESA"}, found, maximised);
        QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
        EXPECT_EQ(dialogs_.Shown().size(), 2u) << "no error after the two questions";
        EXPECT_TRUE(maximised);
        EXPECT_EQ(found, QStringList{"CAMISA"});
        EXPECT_TRUE(w.BitBtn5->isVisible()) << "a reprint leaves the sale loaded";
    }
}

TEST_F(WindowTest, SaleListDeleteWithTheMailServerDownChangesNothing) {
    MailServerAt("1");  // loopback port 1, where nothing listens
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    dialogs_.Clear();
    dialogs_.Answer(mrYes);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_EQ(Texts()[0], "Excluir a venda 11 de ANA, de 05/03/2024, R$ 1.234,50?");
    EXPECT_EQ(dialogs_.Shown()[1].Caption, "Cancelamento de Notas") << "the mail error, by the error report";
    EXPECT_EQ(dialogs_.Shown()[1].Type, TMsgDlgType::mtError);
    // What failed and what to check first, then the component's own text.
    EXPECT_EQ(Texts()[1].rfind("O aviso por e-mail não foi enviado (servidor de e-mail 127.0.0.1, porta 1).", 0), 0u)
        << Texts()[1];
    EXPECT_NE(Texts()[1].find("\n\nSMTP Error: "), std::string::npos) << Texts()[1];
    EXPECT_EQ(Count("SELECT COUNT(*) FROM saida WHERE Codigonota = 11"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 11"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM receber WHERE CodigoNota = '11'"), 2);
    EXPECT_TRUE(w.mmoProcesso->toPlainText().contains("Erro ao enviar email - Cancelamento de Notas - venda 11: "));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor ends with the delivery";
    // The failed notice stays on screen after the busy text has gone.
    EXPECT_TRUE(w.Label4->isVisible());
    EXPECT_TRUE(w.Label4->toolTip().startsWith(QString::fromUtf8("Aviso da venda 11 NÃO enviado: ")))
        << w.Label4->toolTip().toStdString();
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 2);
}

// While the deletion's notice waits on the mail server a modal window names
// the sale and the stage, and its "Cancelar" ends the delivery at once:
// nothing is deleted or marked, no error is shown, the sale stays loaded.
// (NOTA_SCREENSHOT_DIR keeps a picture of the window.)
TEST_F(WindowTest, DeletionNoticeProgressCancelarStopsItAndChangesNothing) {
    test::FakeSmtpConfig silent;
    silent.greeting = test::kSilent;
    test::FakeSmtpServer smtp(silent);
    MailServerAt(smtp.Port());
    TCancelamentoNota& w = Start();
    Search("11", w.BitBtn3);
    dialogs_.Clear();
    dialogs_.Answer(mrYes);
    QString title, stage;
    bool modal = false, clicked = false;
    std::function<void()> look = [&] {
        auto* progress = QApplication::activeModalWidget();
        if (progress == nullptr || progress->objectName() != "NoticeProgress") {
            QTimer::singleShot(50, look);
            return;
        }
        modal = progress->isModal();
        title = progress->findChild<QLabel*>("Title")->text();
        stage = progress->findChild<QLabel*>("Stage")->text();
        if (const std::string dir = Env("NOTA_SCREENSHOT_DIR"); !dir.empty())
            progress->grab().save(QString::fromStdString(dir + "/notice_progress.png"));
        QTest::mouseClick(progress->findChild<QPushButton*>("Cancelar"), Qt::LeftButton);
        clicked = true;
    };
    QTimer::singleShot(200, look);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(clicked) << "the progress window never came up";
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, QString::fromUtf8("Enviando o aviso de exclusão da venda 11"));
    EXPECT_EQ(stage, QString::fromUtf8("Conectando ao servidor de e-mail 127.0.0.1..."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window goes with the delivery";
    EXPECT_EQ(smtp.Connections(), 1) << "not tried again";
    ASSERT_EQ(dialogs_.Shown().size(), 1u) << "only the question: the operator asked for the stop";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM saida WHERE Codigonota = 11 AND cancelado IS NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 11"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM receber WHERE CodigoNota = '11'"), 2);
    EXPECT_TRUE(w.mmoProcesso->toPlainText().contains(
        QString::fromUtf8("Nota 11: exclusão cancelada pelo operador durante o envio do aviso; nada foi alterado")));
    EXPECT_NE(w.Status.Mode(), TStatusLine::TMode::Warning) << "nothing failed that the bar should keep";
    EXPECT_TRUE(w.BitBtn5->isVisible()) << "the sale stays loaded";
}

// Cancelling and deleting a sale ask first, naming the sale; "Não" is the
// default (what Enter or a closed box gives) and leaves everything as it was.
TEST_F(WindowTest, QuestionsNameTheSaleAndOnlySimGoesOn) {
    MailServerAt("1");
    TCancelamentoNota& w = Start();
    Search("11", w.BitBtn3);
    const std::string before = std::to_string(Count("SELECT COUNT(*) FROM itenssaida")) + "/" +
                               std::to_string(Count("SELECT COUNT(*) FROM receber")) + "/" +
                               std::to_string(Count("SELECT COUNT(*) FROM saida WHERE Tipopagamento = 'CANCELADO'"));
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* question;
    };
    const Case cases[] = {
        {"Cancela Venda", [&] { QTest::mouseClick(w.BitBtn5, Qt::LeftButton); },
         "Cancelar a venda 11 de ANA, de 05/03/2024, R$ 1.234,50?"},
        {"Ctrl+Shift+Delete in the sale list",
         [&] {
             w.DBGrid1->setFocus();
             QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
         },
         "Excluir a venda 11 de ANA, de 05/03/2024, R$ 1.234,50?"},
    };
    for (const Case& c : cases) {
        for (TModalResult answer : {mrNo, mrCancel}) {
            SCOPED_TRACE(std::string(c.name) + (answer == mrNo ? ", Não" : ", box closed"));
            dialogs_.Clear();
            dialogs_.Answer(answer);
            c.act();
            ASSERT_EQ(dialogs_.Shown().size(), 1u) << "nothing after the answer";
            EXPECT_EQ(Texts()[0], c.question);
            EXPECT_EQ(dialogs_.Shown()[0].Caption, Ansi("Atenção"));
            EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtConfirmation);
            EXPECT_EQ(dialogs_.Shown()[0].Buttons, mbYesNo);
            EXPECT_EQ(dialogs_.Shown()[0].DefaultButton, mrNo);
            EXPECT_EQ(std::to_string(Count("SELECT COUNT(*) FROM itenssaida")) + "/" +
                          std::to_string(Count("SELECT COUNT(*) FROM receber")) + "/" +
                          std::to_string(Count("SELECT COUNT(*) FROM saida WHERE Tipopagamento = 'CANCELADO'")),
                      before);
            EXPECT_TRUE(w.BitBtn5->isVisible());
            EXPECT_TRUE(w.BitBtn6->isVisible());
            EXPECT_FALSE(w.Label4->isVisible());
        }
    }
    // "Sim" cancels.
    dialogs_.Clear();
    dialogs_.Answer(mrYes);
    QTest::mouseClick(w.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<AnsiString>{"Cancelar a venda 11 de ANA, de 05/03/2024, R$ 1.234,50?",
                                                "Operação Concluida com Sucesso"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM saida WHERE Codigonota = 11 AND Tipopagamento = 'CANCELADO'"), 1);
}

// The buttons are shown exactly when there is a loaded sale they can act on.
TEST_F(WindowTest, ActionButtonsFollowTheLoadedSale) {
    MailServerAt("1");
    TCancelamentoNota& w = Start();
    auto shown = [&] { return std::make_pair(w.BitBtn5->isVisible(), w.BitBtn6->isVisible()); };
    EXPECT_EQ(shown(), std::make_pair(false, false)) << "before any search";
    Search("11", w.BitBtn3);
    EXPECT_EQ(shown(), std::make_pair(true, true));
    // The list moved to sale 110: its details follow, and the actions are
    // for it; back on 11, for 11 again.
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Down);
    ASSERT_EQ(w.Data.MySaida.FieldByName("Codigonota").AsInteger(), 110);
    EXPECT_EQ(w.Data.LoadedSale, "110");
    EXPECT_EQ(shown(), std::make_pair(true, true));
    QTest::keyClick(w.DBGrid1, Qt::Key_Up);
    EXPECT_EQ(w.Data.LoadedSale, "11");
    EXPECT_EQ(shown(), std::make_pair(true, true));
    // A reprint answered No changes nothing.
    dialogs_.Answer(mrNo);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(shown(), std::make_pair(true, true));
    // After the cancellation nothing is loaded: neither action, and the
    // cancelled sale has left the list and its count.
    dialogs_.Answer(mrYes);
    QTest::mouseClick(w.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(shown(), std::make_pair(false, false));
    EXPECT_EQ(w.lblQtdVendas->text(), "1 venda na lista");
    w.grab().save(QString::fromStdString(::testing::TempDir()) + "window_after_cancel.png");
    // The print button of a window with nothing loaded does nothing.
    dialogs_.Clear();
    w.BitBtn6->click();
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// A refused notice: a steady warning naming the sale and the reason, the
// log line with both, until the next search; a delivered one blinks until
// the next search starts.
TEST_F(WindowTest, EveryNoticeEndIsVisible) {
    // The first notice's connection is refused its recipient; later ones go through.
    test::FakeSmtpConfig config;
    config.firstConnectionReplies["RCPT"] = "550 5.1.1 caixa inexistente\r\n";
    test::FakeSmtpServer smtp(config);
    MailServerAt(smtp.Port());
    TCancelamentoNota& w = Start();

    Search("11", w.BitBtn3);
    dialogs_.Answer(mrYes);
    QTest::mouseClick(w.BitBtn5, Qt::LeftButton);
    PumpNotices();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM saida WHERE Codigonota = 11 AND cancelado = 'N'"), 1);
    const QString warning = w.Label4->toolTip();
    EXPECT_TRUE(warning.startsWith(QString::fromUtf8("Aviso da venda 11 NÃO enviado: "))) << warning.toStdString();
    EXPECT_TRUE(warning.contains("550 5.1.1 caixa inexistente")) << warning.toStdString();
    EXPECT_TRUE(w.Label4->isVisible());
    EXPECT_FALSE(w.Timer1.isActive()) << "steady, not blinking";
    QTest::qWait(1200);
    EXPECT_TRUE(w.Label4->isVisible());
    // Shown again (back from the task bar): still there.
    QShowEvent shown;
    QApplication::sendEvent(&w, &shown);
    EXPECT_TRUE(w.Label4->isVisible());
    const QString log = w.mmoProcesso->toPlainText();
    EXPECT_TRUE(log.contains("Erro ao enviar email - Cancelamento de Notas - venda 11: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("caixa inexistente"));
    // The daily file has the same line.
    std::ifstream file(w.Log.FileFor(Now()));
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Erro ao enviar email - Cancelamento de Notas - venda 11: "), std::string::npos);

    w.grab().save(QString::fromStdString(::testing::TempDir()) + "window_notice_failed.png");
    // The next search ends the warning.
    Search("110", w.BitBtn3);
    EXPECT_FALSE(w.Label4->isVisible());

    // A delivered notice: blinking, and the next search ends it.
    dialogs_.Answer(mrYes);
    QTest::mouseClick(w.BitBtn5, Qt::LeftButton);
    PumpNotices();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM saida WHERE Codigonota = 110 AND cancelado = 'S'"), 1);
    EXPECT_TRUE(w.Timer1.isActive());
    EXPECT_EQ(w.Label4->text(), "Verifique se a Nota Foi Cancelada Corretamente !!!");
    EXPECT_TRUE(w.mmoProcesso->toPlainText().contains("Email enviado com sucesso - Cancelamento de Notas - venda 110"));
    Search("ANA", w.BitBtn4);
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Label4->isVisible());
}

// Qt's own boxes in Brazilian Portuguese: the dialog service's Yes/No and
// OK/Cancel buttons, with the default asked for.
TEST_F(WindowTest, MessageBoxButtonsSpeakPortuguese) {
    TQtDialogService service;
    struct Case {
        unsigned buttons;
        TModalResult defaultButton;
        QStringList texts;
        QString defaultText;
    };
    const Case cases[] = {
        {mbYesNo, mrNo, {"Sim", "Não"}, "Não"},
        {mbOKCancel, mrOK, {"OK", "Cancelar"}, "OK"},
    };
    for (const Case& c : cases) {
        QStringList texts;
        QString defaultText;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll->stop();
            poll->deleteLater();
            for (QAbstractButton* b : box->buttons()) texts << b->text().remove('&');
            if (box->defaultButton()) defaultText = box->defaultButton()->text().remove('&');
            box->reject();
        });
        poll->start(20);
        service.ShowMessage({Ansi("Atenção"), "?", TMsgDlgType::mtConfirmation, c.buttons, c.defaultButton});
        texts.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(defaultText, c.defaultText);
    }
}

// Keyboard first: Enter searches (by number for digits, by name otherwise),
// Alt+D / Alt+N / Alt+L reach the box and the searches, Alt+letter never
// types into the box, and Down goes from the box into the sale list.
TEST_F(WindowTest, KeyboardSearchesAndMoves) {
    TCancelamentoNota& w = Start();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        const char* typed;
        int rows;
        const char* firstSale;
    };
    // "1" by number lists 11 and 110; " 11 " too (blanks around digits);
    // "CAIO" by name lists sale 110 (320 is cancelled).
    for (const Case& c : {Case{"1", 2, "11"}, Case{" 11 ", 2, "11"}, Case{"CAIO", 1, "110"}}) {
        SCOPED_TRACE(c.typed);
        w.edtLocalizar->setFocus();
        w.edtLocalizar->setText(c.typed);
        QTest::keyClick(w.edtLocalizar, Qt::Key_Return);
        EXPECT_TRUE(dialogs_.Shown().empty());
        EXPECT_EQ(w.DBGrid1->model()->rowCount(), c.rows);
        EXPECT_EQ(w.Data.LoadedSale, c.firstSale);
    }
    // Enter on an empty box asks for a number, as the number button does.
    w.edtLocalizar->clear();
    QTest::keyClick(w.edtLocalizar, Qt::Key_Enter);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(Texts()[0], "Numero da Nota em Branco !!!");
    dialogs_.Clear();

    // Down moves into the sale list.
    w.edtLocalizar->setFocus();
    QTest::keyClick(w.edtLocalizar, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w.DBGrid1);
    // Alt+D comes back to the box; Alt+N and Alt+L run the searches.
    QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.edtLocalizar);
    // (An accelerator presses its button as a click does, a moment later.)
    ASSERT_EQ(w.Data.LoadedSale, "110");
    w.edtLocalizar->setText("11");
    QTest::keyClick(w.edtLocalizar, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(w.Data.LoadedSale, AnsiString("11"));
    w.edtLocalizar->setText("CAIO");
    QTest::keyClick(w.edtLocalizar, Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(w.Data.LoadedSale, AnsiString("110"));
    // A letter with Alt that no control answers is not typed.
    w.edtLocalizar->setText("ANA");
    QTest::keyClick(w.edtLocalizar, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(w.edtLocalizar->text(), "ANA");
}

// Every control that takes the focus shows it: the ring lies over it,
// visible, in a colour the white window and the blue bars both show.
TEST_F(WindowTest, FocusIsVisibleOnEveryControl) {
    TCancelamentoNota& w = Start();
    Search("11", w.BitBtn3);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (QWidget* c : std::initializer_list<QWidget*>{w.edtLocalizar, w.BitBtn3, w.BitBtn4, w.BitBtn2, w.BitBtn5,
                                                      w.BitBtn6, w.mmoProcesso, w.DBGrid1, w.DBGrid2, w.DBGrid3}) {
        SCOPED_TRACE(c->objectName().toStdString());
        c->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.FocusRing->Target(), c);
        EXPECT_TRUE(w.FocusRing->isVisible());
        EXPECT_EQ(w.FocusRing->geometry(), QRect(c->mapTo(&w, QPoint(0, 0)), c->size()));
        // What the operator sees: the ring's colour on the control's edge.
        const QImage shot = w.grab().toImage();
        const QPoint edge = c->mapTo(&w, QPoint(c->width() / 2, 0));
        EXPECT_EQ(shot.pixelColor(edge), w.FocusRing->Colour());
        shot.save(QString::fromStdString(::testing::TempDir()) + "focus_" + c->objectName() + ".png");
    }
    EXPECT_EQ(w.FocusRing->focusPolicy(), Qt::NoFocus) << "the ring never takes the focus";
    EXPECT_TRUE(w.FocusRing->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The focus in another window: no ring left behind in this one.
    QWidget other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.FocusRing->isVisible());
}
}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application and error report: what slots raise is
    // shown, opened by what to check; Qt's texts in Portuguese.
    const nota::TErrorReport report = nota::ErrorReportOf(nota::test::Context());
    nota::TApplication app(argc, argv, report);
    nota::InstallQtTranslations(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
