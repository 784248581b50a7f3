// The data grid over a dataset (in memory, no server): what the model shows,
// the current row in both directions, and the default error report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/locale.h"
#include "db/datasets.h"
#include "ui/db_grid.h"
#include "ui/error_report.h"

namespace nota::test {
namespace {

// Fixture: five in-memory records bound to a grid through a data source, with the grid shown at
// 400x200 so that cell geometry and mouse clicks behave as they do on screen.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFormatSettings(BrazilianFormatSettings());
        // The storage definitions and the declared fields both list the same three columns. The
        // declared Valor field carries the display format the grid applies.
        ds.FieldDefs().Add("Codigo", TFieldType::ftInteger);
        ds.FieldDefs().Add("Nome", TFieldType::ftString, 20);
        ds.FieldDefs().Add("Valor", TFieldType::ftFloat);
        ds.DeclareField<TIntegerField>("Codigo");
        ds.DeclareField<TStringField>("Nome", 20);
        ds.DeclareField<TFloatField>("Valor").SetDisplayFormat("#,##0.00");
        std::vector<std::vector<TVariant>> rows;
        for (int i = 1; i <= 5; ++i)
            rows.push_back({TVariant::FromInteger(i), TVariant::FromString(i % 2 ? Ansi("ÍMPAR") : AnsiString("PAR")),
                            TVariant::FromFloat(1000.5 * i)});
        ds.SetRows(std::move(rows));
        source.SetDataSet(&ds);
        grid.SetDataSource(&source, {{"Codigo", Ansi("Nº"), 40}, {"Nome", "", 120}, {"Valor", "Valor R$", 80}});
        grid.resize(400, 200);
        grid.show();
    }

    TMemoryDataSet ds;
    TDataSource source;
    TDBGrid grid;
};

TEST_F(GridTest, ShowsTheDatasetThroughItsFields) {
    QAbstractItemModel* m = grid.model();
    // The dataset has not been opened yet, so the model reports no rows.
    EXPECT_EQ(m->rowCount(), 0);  // closed
    ds.Open();
    ASSERT_EQ(m->rowCount(), 5);
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Nº"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Nome");  // no title: the field's name
    // The header is centred for the numeric Valor column.
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(m->data(m->index(4, 2)).toString(), "5.002,50");
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QString::fromUtf8("ÍMPAR"));
    // Numeric cells are right-aligned and string cells left-aligned, so only that bit is tested,
    // not the whole alignment.
    EXPECT_TRUE(m->data(m->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(m->data(m->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    // Cells must not be editable through the grid.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid.columnWidth(1), 120);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Peeking at other rows leaves the dataset where it was.
    EXPECT_EQ(ds.RecNo(), 1);

    // The filter text alone changes nothing. The row count drops only after SetFiltered(true),
    // leaving codes 2 and 4, so row 1 shows "4".
    ds.SetFilter("Nome = 'PAR'");
    ds.SetFiltered(true);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), "4");
    // Closing the dataset empties the model again.
    ds.Close();
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(GridTest, CurrentRowFollowsTheDatasetBothWays) {
    ds.Open();
    QAbstractItemModel* m = grid.model();
    // The character the vertical header shows on the current record's row and nowhere else.
    const QString pointer(QChar(0x25B6));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), pointer);

    // Starting from record 1, two Next calls land on record 3, which is grid row 2. The pointer
    // moves there and row 0's header goes blank.
    ds.Next();
    ds.Next();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(m->headerData(2, Qt::Vertical).toString(), pointer);
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), "");

    // A click on a row makes its record current.
    const QRect cell = grid.visualRect(m->index(4, 1));
    // Grid rows are zero-based and RecNo is one-based, so a click on row 4 makes record 5 current.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 5);

    // A deletion moves the dataset, the grid follows.
    ds.Delete();
    // Five rows minus the deleted one.
    EXPECT_EQ(m->rowCount(), 4);
    // Whichever record the dataset lands on after the deletion, the grid's current row is RecNo -
    // 1.
    EXPECT_EQ(grid.currentIndex().row(), ds.RecNo() - 1);
}

TEST_F(GridTest, SelectionStaysVisibleWithoutFocus) {
    const QPalette p = grid.palette();
    // The inactive highlight equals the active one, so the current row stays marked when focus
    // moves elsewhere.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
}

// The report main hands to the application object, and where it shows.
TScriptedDialogService& AppDialogs() {
    static TScriptedDialogService dialogs;
    return dialogs;
}

// Run returns false whenever the call throws and true when it returns. EAbort shows nothing, so
// three runs produce exactly one dialog.
TEST(ErrorReportTest, ShowsTheTextUnderTheTitleAndCarriesOn) {
    TScriptedDialogService dialogs;
    const TErrorReport report("Cancelamento de Notas", dialogs);

    EXPECT_FALSE(report.Run([] { throw Exception("Falhou"); }));
    EXPECT_FALSE(report.Run([] { throw EAbort(); }));  // silent
    EXPECT_TRUE(report.Run([] {}));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Caption, "Cancelamento de Notas");
    EXPECT_EQ(dialogs.Shown()[0].Text, "Falhou");
    EXPECT_EQ(dialogs.Shown()[0].Type, TMsgDlgType::mtError);

    // A slot that raises: the application reports it and the next click works.
    TScriptedDialogService& appDialogs = AppDialogs();
    // The shared instance may still hold dialogs from earlier tests.
    appDialogs.Clear();
    QPushButton button("x");
    int clicks = 0;
    // The first click throws from inside a Qt slot. The application object built in main catches
    // it and reports it under the report's caption, and the second click still reaches the slot,
    // giving clicks == 2.
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1) throw Exception("Primeiro clique");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(appDialogs.Shown().size(), 1u);
    EXPECT_EQ(appDialogs.Shown()[0].Caption, "Cancelamento de Notas");
    EXPECT_EQ(appDialogs.Shown()[0].Text, "Primeiro clique");
}

// The preface opens the text, an empty line apart; an empty preface leaves
// the error's own text alone, and an empty text leaves the preface alone.
TEST(ErrorReportTest, ThePrefaceGoesBeforeTheErrorsOwnText) {
    TScriptedDialogService dialogs;
    // The preface function returns an empty text only for "sem prefacio", which exercises the
    // "empty preface" rule.
    const TErrorReport report("Cancelamento de Notas", dialogs, [](const std::exception& e) {
        return AnsiString(e.what()) == "sem prefacio" ? AnsiString() : Ansi("Verifique a rede.");
    });
    const struct {
        const char* thrown;
        const char* shown;
    } cases[] = {
        {"Falhou", "Verifique a rede.\n\nFalhou"},
        {"sem prefacio", "sem prefacio"},
        {"", "Verifique a rede."},
    };
    // The three cases cover preface plus text, an empty preface, and an empty error text.
    for (const auto& c : cases) {
        // Failures are labelled with the thrown text.
        SCOPED_TRACE(c.thrown);
        // Each case must see exactly one dialog of its own.
        dialogs.Clear();
        EXPECT_FALSE(report.Run([&] { throw Exception(c.thrown); }));
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].Text, c.shown);
    }
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    // Unless the environment already chooses a platform, the tests run offscreen, with no display
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The report and the application are built before any test runs. The application uses the
    // report for exceptions that escape slots, and the report writes into AppDialogs().
    const nota::TErrorReport report("Cancelamento de Notas", nota::test::AppDialogs());
    nota::TApplication app(argc, argv, report);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
