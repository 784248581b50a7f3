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

#include "app/data_module.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "textprint/print_job.h"
#include "ui/db_grid.h"
#include "ui/error_report.h"
#include "ui/qt_text.h"

namespace nota::test {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A database with the retail schema, one store and three sales: 11 with an
// item and two installments, 12 already cancelled, 110 without details.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Env("NOTA_DB_PORT").empty()) << "start the private server (scripts/db.sh) and export NOTA_DB_*";
        SetFormatSettings(BrazilianFormatSettings());
        SetApplicationTitle("Cancelamento de Notas");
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
            " (110, '2024-03-07', 9, 'CAIO', 5, 5, 'A VISTA', 'DINHEIRO');"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES (11, 3, 'CAMISA', 3, 2.5);"
            "INSERT INTO receber (CodigoNota, Controles, Nome, Valor) VALUES ('11', '11/1', 'ANA', 617.25),"
            " ('11', '11/2', 'ANA', 617.25);");
        ini_ = ::testing::TempDir() + "Admin_window_" + std::to_string(getpid()) + ".ini";
        WriteIni(Env("NOTA_DB_PORT"));
    }
    void TearDown() override {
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
    }
    void WriteIni(const std::string& port) {
        std::ofstream(ini_) << "[LOCAL]\nPORTA=" << port << "\nSERVIDOR=" << Env("NOTA_DB_HOST")
                            << "\nBANCO=" << database_ << "\n[CANCELAMENTO]\nDBUSUARIO=" << Env("NOTA_DB_USER")
                            << "\nDBSENHA=" << Env("NOTA_DB_PASSWORD") << "\n";
    }
    // Start-up as the program runs it: the data module's handler, its error
    // reported, then the window.
    TCancelamentoNota& Start(const std::string& operatorName = "MARIA") {
        dm_ = std::make_unique<TDM>(ini_);
        RunReportingErrors([&] { dm_->DataModuleCreate(); });
        window_ = std::make_unique<TCancelamentoNota>(*dm_, nullptr, operatorName);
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

    TScriptedDialogService dialogs_;
    TDialogServiceScope scope_{dialogs_};
    std::string database_;
    std::string ini_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TCancelamentoNota> window_;
};

TEST_F(WindowTest, CaptionNamesOperatorStoreDatabaseAndServer) {
    TCancelamentoNota& w = Start();
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(FromQString(w.windowTitle()), "Atualizado 09-01-2025 / 19:30  - Nome do Usuario : MARIA - LOJA CENTRO - " +
                                                database_ + " - " + Env("NOTA_DB_HOST"));
    EXPECT_EQ(NomeUsuario(), "MARIA");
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
        {w.GroupBox1, &w, {0, 0, 864, 63}},           {w.Label1, w.GroupBox1, {7, 7, 147, 24}},
        {w.edtLocalizar, w.GroupBox1, {4, 32, 605, 22}}, {w.BitBtn3, w.GroupBox1, {629, 16, 113, 41}},
        {w.BitBtn4, w.GroupBox1, {745, 16, 113, 41}},   {w.DBGrid1, &w, {0, 63, 864, 79}},
        {w.Label2, &w, {264, 144, 219, 29}},            {w.DBGrid2, &w, {0, 176, 859, 241}},
        {w.Label3, &w, {256, 420, 223, 29}},            {w.DBGrid3, &w, {0, 454, 649, 132}},
        {w.mmoProcesso, &w, {657, 436, 201, 145}},      {w.Panel1, &w, {0, 586, 864, 37}},
        {w.BitBtn5, w.Panel1, {4, 6, 105, 25}},         {w.BitBtn6, w.Panel1, {111, 6, 105, 25}},
        {w.BitBtn2, w.Panel1, {219, 6, 105, 25}},       {w.Label4, w.Panel1, {330, 4, 527, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->parentWidget(), c.parent);
        EXPECT_EQ(c.control->geometry(), c.geometry);
    }

    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("Digite os Dados"));
    EXPECT_EQ(w.BitBtn3->text(), QString::fromUtf8("Nº da Nota"));
    EXPECT_EQ(w.BitBtn4->text(), QString::fromUtf8("Nome do Cliente"));
    EXPECT_EQ(w.BitBtn5->text(), "&Cancela Venda");
    EXPECT_EQ(w.BitBtn6->text(), "&Imprimir Venda");
    EXPECT_EQ(w.BitBtn2->text(), "Cancelar");
    EXPECT_EQ(w.BitBtn5->toolTip(), "Cancelar a Venda");
    EXPECT_EQ(w.BitBtn6->toolTip(), "Reimprimir a Venda");
    EXPECT_EQ(w.mmoProcesso->toPlainText(), "mmoProcesso");
    EXPECT_TRUE(w.mmoProcesso->isReadOnly());
    EXPECT_EQ(w.Label4->text(), "Aguarde um momento !!!");
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{w.BitBtn2, w.BitBtn3, w.BitBtn4, w.BitBtn5, w.BitBtn6}) {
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
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width());
    }
    // Bottom bar: picture, a small gap and the caption side by side inside
    // the bevel. Search bar: the caption under the picture.
    for (QPushButton* b : {w.BitBtn2, w.BitBtn5, w.BitBtn6}) {
        SCOPED_TRACE(b->objectName().toStdString());
        const int content = b->iconSize().width() + 4 + QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&'));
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
    const QWidget* expected[] = {w.edtLocalizar, w.BitBtn3, w.BitBtn4, w.BitBtn2,  w.BitBtn5,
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

    // Nothing found: reported, focus back in the box, the actions hidden.
    w.edtLocalizar->clear();
    QTest::keyClicks(w.edtLocalizar, "ABC");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Text, Ansi("Numero da Nota não Encontrado!!!"));
    EXPECT_EQ(dialogs_.Shown()[0].Caption, Ansi("Atenção"));
    EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_FALSE(w.BitBtn5->isVisible());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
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
        "INSERT INTO receber (CodigoNota, Controles, Nome, Valor, Total) VALUES ('110', '110/1', 'CAIO', 5, 999999.99);");
    QTest::keyClicks(w.edtLocalizar, "110");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(dialogs_.Shown().empty());

    struct Case {
        TDBGrid* grid;
        int column;
        const char* shown;
    };
    for (const Case& c : {Case{w.DBGrid1, 4, "999.999,99"}, Case{w.DBGrid2, 6, "999.999,99"},
                          Case{w.DBGrid3, 4, "R$ 999.999,99"}}) {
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
// confirmation box is answered, whether it is asked, and what is left.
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
        {"Ctrl+Delete is swallowed", Qt::ControlModifier, mrOK, false, 2},
        {"plain Delete does nothing", Qt::NoModifier, mrOK, false, 2},
        {"Ctrl+Shift+Delete, Cancel", Qt::ControlModifier | Qt::ShiftModifier, mrCancel, true, 2},
        {"Ctrl+Alt+Delete, OK deletes", Qt::ControlModifier | Qt::AltModifier, mrOK, true, 1},
        {"Ctrl+Shift+Delete, OK deletes", Qt::ControlModifier | Qt::ShiftModifier, mrOK, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.Clear();
        dialogs_.Answer(c.answer);
        w.DBGrid2->setFocus();
        QTest::keyClick(w.DBGrid2, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(dialogs_.Shown().size(), c.asks ? 1u : 0u);
        if (c.asks && !dialogs_.Shown().empty()) {
            EXPECT_EQ(dialogs_.Shown()[0].Text, "Delete record?");
            EXPECT_EQ(dialogs_.Shown()[0].Buttons, mbOKCancel);
        }
        EXPECT_EQ(w.DBGrid2->model()->rowCount(), c.rowsLeft);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM receber WHERE CodigoNota = '11'"), c.rowsLeft);
    }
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
    EXPECT_NE(dialogs_.Shown()[0].Text.find("127.0.0.1"), std::string::npos) << dialogs_.Shown()[0].Text;
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(dm_->tbConfiguracao.Active());
    EXPECT_FALSE(dm_->tbsetup_i.Active());
    EXPECT_EQ(FromQString(w.windowTitle()),
              "Atualizado 09-01-2025 / 19:30  - Nome do Usuario : MARIA -  - " + database_ + " - " + Env("NOTA_DB_HOST"));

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

TEST_F(WindowTest, PrintButtonAnsweredNoPrintsNothingAndHidesCancel) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    dialogs_.Answer(mrNo);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Text, "Deseja Reimprimir Nota?");
    EXPECT_FALSE(w.BitBtn5->isVisible());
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
    EXPECT_FALSE(w.BitBtn5->isVisible());
}

TEST_F(WindowTest, PrintButtonOnA4OpensTheReportMaximisedOrFailsOnAName) {
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    dialogs_.Answer(mrYes);
    dialogs_.Answer(mrNo);
    bool shown = false;
    WhenWindowOpens("ReportPreviewForm", [&](QWidget& preview) {
        shown = true;
        EXPECT_TRUE(preview.isMaximized());
    });
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(w.BitBtn5->isVisible());

    // After a search by name the box holds no number: the conversion error,
    // no report, and "&Cancela Venda" as it was.
    dialogs_.Clear();
    w.edtLocalizar->clear();
    QTest::keyClicks(w.edtLocalizar, "ANA");
    QTest::mouseClick(w.BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(w.BitBtn5->isVisible());
    dialogs_.Answer(mrYes);
    dialogs_.Answer(mrNo);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Shown().size(), 3u);
    EXPECT_EQ(dialogs_.Shown()[2].Text, "'ANA' is not a valid floating point value");
    EXPECT_EQ(dialogs_.Shown()[2].Caption, "Cancelamento de Notas");
    EXPECT_TRUE(w.BitBtn5->isVisible());
}


TEST_F(WindowTest, SaleListDeleteWithTheMailServerDownChangesNothing) {
    // The mail server: loopback port 1, where nothing listens.
    std::ofstream(ini_, std::ios::app) << "SMTPHOST=127.0.0.1\n[GERAL]\nPORTA=1\nSSL=0\nTLS=0\n";
    TCancelamentoNota& w = Start();
    QTest::keyClicks(w.edtLocalizar, "11");
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    dialogs_.Clear();
    dialogs_.Answer(mrOK);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_EQ(dialogs_.Shown()[0].Text, "Delete record?");
    EXPECT_EQ(dialogs_.Shown()[1].Caption, "Cancelamento de Notas") << "the mail error, by the error report";
    EXPECT_EQ(dialogs_.Shown()[1].Type, TMsgDlgType::mtError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM saida WHERE Codigonota = 11"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 11"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM receber WHERE CodigoNota = '11'"), 2);
    EXPECT_TRUE(w.mmoProcesso->toPlainText().contains("Erro ao enviar email - Cancelamento de Notas"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor ends with the delivery";
    EXPECT_FALSE(w.Label4->isVisible());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 2);
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    nota::TApplication app(argc, argv);  // the program's own: the error report catches what slots raise
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
