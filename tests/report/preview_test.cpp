// The preview window offscreen: pages appear while the report is made, print
// waits for the last page, the go-to-page rule, the keys at page ends,
// closing during generation, search, save and load, printing.
#include <gtest/gtest.h>

#include <QAction>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <deque>
#include <fstream>

#include "report/report.h"
#include "core/dialogs.h"
#include "report/window/report_page_view.h"
#include "report/window/report_preview_form.h"
#include "report/window/report_printing.h"
#include "report_fixtures.h"

namespace nota::test {
namespace {

// Answers the preview's questions from a script and records what was asked.
// Texts are recorded as UTF-8, for readable assertions.
class ScriptedPrompts : public TScriptedDialogService {
public:
    // Consumed front first, one per InputQuery. Once the list is empty, each query acts as
    // cancelled.
    std::deque<std::string> answers;
    // Each query as "caption|prompt|initial value", in the order asked.
    std::vector<std::string> asked;
    // Text of every message the form shows, used to count load failures.
    std::vector<std::string> errors;
    std::string fileName;  // empty: the file dialog is cancelled
    std::string printTo;   // PDF file the printer writes
    // Printer page range, 1-based. 0 leaves the printer's range unset.
    int fromPage = 0, toPage = 0;

    // The query is recorded before answering, so the initial value the form offered is kept. With
    // no script left it returns false and leaves value untouched, as a cancelled dialog would.
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override {
        asked.push_back(Cp1252ToUtf8(caption) + "|" + Cp1252ToUtf8(prompt) + "|" + Cp1252ToUtf8(value));
        if (answers.empty()) return false;
        value = Utf8ToCp1252(answers.front());
        answers.pop_front();
        return true;
    }
    std::optional<TFileChoice> SaveFile(const AnsiString&, const std::vector<AnsiString>&,
                                        const std::string&) override {
        if (fileName.empty()) return std::nullopt;
        // The 1 is passed through unchanged along with the scripted name.
        return TFileChoice{fileName, 1};
    }
    std::optional<std::string> OpenFile(const AnsiString&, const std::vector<AnsiString>&,
                                        const std::string&) override {
        if (fileName.empty()) return std::nullopt;
        return fileName;
    }
    // Printing goes into a PDF file, so the printed pages can be read back with pdftotext.
    // Returning true accepts the setup.
    bool SetupPrinter(QPrinter& printer, bool) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printTo));
        if (fromPage > 0) printer.setFromTo(fromPage, toPage);
        return true;
    }
    TModalResult ShowMessage(const TMessageRequest& request) override {
        errors.push_back(Cp1252ToUtf8(request.Text));
        // After recording the text, the base class supplies the reply.
        return TScriptedDialogService::ShowMessage(request);
    }
};

// Same pipe reading as RunCommand in the PDF tests, specialised to pdftotext with UTF-8 output.
std::string PdfText(const std::string& path) {
    std::string out;
    FILE* p = popen(("pdftotext -enc UTF-8 '" + path + "' -").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A sale report of `items` items whose preview window the test can reach.
struct PreviewFixture {
    test::TSaleItems items;
    std::unique_ptr<test::TSaleLikeReport> sale;
    ScriptedPrompts prompts;
    TReportPreviewForm* form = nullptr;

    explicit PreviewFixture(int count) {
        items.AddItems(5, count);
        items.Open();
        sale = std::make_unique<test::TSaleLikeReport>(items);
        // The report builds its preview window through this factory. The factory hands the form to
        // the report and keeps a raw pointer for the test. The lambda captures this, so the
        // fixture must stay where it was constructed.
        sale->report.PreviewHostFactory = [this](TBandReport& r) -> std::unique_ptr<TReportPreviewHost> {
            auto f = std::make_unique<TReportPreviewForm>(&r, &prompts);
            form = f.get();
            return f;
        };
    }
    TBandReport& report() { return sale->report; }
};

TEST(Preview, PagesAppearAsMadeAndPrintWaitsForTheLast) {
    // 60 items: 25 on page 1, items 26 to 51 on page 2 and 52 to 60 on page 3.
    PreviewFixture f(60);                    // 3 pages
    std::vector<std::pair<int, bool>> seen;  // pages shown, print enabled, at each page end
    f.report().OnEndPage = [&](TBandReport&) {
        // The page being ended reaches the window right after this event.
        seen.push_back({f.form->PageCount(), f.form->PrintAction()->isEnabled()});
        EXPECT_FALSE(f.form->SetupAction()->isEnabled());
        EXPECT_FALSE(f.form->SaveAction()->isEnabled());
    };
    bool enabledAtEnd = false;
    // Runs once generation has finished with the window still open. Closing the window is what
    // lets Preview return.
    f.report().AfterPreview = [&](TBandReport&) {
        enabledAtEnd = f.form->PrintAction()->isEnabled();
        EXPECT_EQ(f.form->PageText(), "Página 1 de 3");
        EXPECT_EQ(f.form->ThumbnailCount(), 3);
        EXPECT_EQ(f.form->windowTitle(), "Visualização do Relatório : Vendas");
        f.form->close();
    };
    f.report().Preview();
    // The shown count lags the page being ended by one: 0, 1, 2 at the ends of pages 1 to 3. Print
    // stays disabled until after the last page.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}}));
    EXPECT_TRUE(enabledAtEnd);
}

TEST(Preview, ClosingDuringGenerationStopsIt) {
    PreviewFixture f(400);
    f.report().OnEndPage = [&](TBandReport& r) {
        // Closing the window at the end of page 1 cancels generation. Page 1 holds 25 details, so
        // DetailNo under 60 shows it stopped long before 400, and AfterPreview still runs.
        if (r.PageNumber() == 1) f.form->close();
    };
    bool after = false;
    f.report().AfterPreview = [&](TBandReport&) { after = true; };
    f.report().Preview();  // returns: the window is closed
    EXPECT_TRUE(f.report().Cancelled());
    EXPECT_LT(f.report().DetailNo(), 60);
    EXPECT_TRUE(after);
}

// Runs `body` with the finished preview of a report, then closes it.
template <class F>
void WithFinishedPreview(PreviewFixture& f, F body) {
    // body runs while the preview holds every page. The form is then closed so that Preview
    // returns and the test goes on.
    f.report().AfterPreview = [&](TBandReport&) {
        body();
        f.form->close();
    };
    f.report().Preview();
}

TEST(Preview, GoToPageOutsideTheRangeShowsPageOne) {
    PreviewFixture f(60);
    WithFinishedPreview(f, [&] {
        f.form->ShowPage(3);
        // Traced: "0" is below the range and gives 1; "2" gives 2; "99" is above 3 and gives 1;
        // "abc" is not a number and gives 1; " 3 " is read despite its spaces as 3.
        f.prompts.answers = {"0", "2", "99", "abc", " 3 "};
        std::vector<int> shown;
        for (int i = 0; i < 5; ++i) {
            f.form->GoToAction()->trigger();
            shown.push_back(f.form->CurrentPage());
        }
        EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 1, 3}));
        // The prompt names the range 1 to 3 and offers the current page, 3, as the initial value.
        EXPECT_EQ(f.prompts.asked[0], "Escolha uma página de 1 a 3|Número da página|3");
        f.form->GoToAction()->trigger();  // cancelled: stays
        EXPECT_EQ(f.form->CurrentPage(), 3);
    });
}

TEST(Preview, KeysMoveBetweenPagesAtTheirEnds) {
    PreviewFixture f(60);
    // A 700 by 400 window at 100% zoom makes the page taller than the view, so it scrolls
    // vertically.
    f.report().PreviewWidth = 700;
    f.report().PreviewHeight = 400;
    f.report().PrevInitialZoom = pzZoomOther;
    f.report().Zoom = 100;
    WithFinishedPreview(f, [&] {
        QScrollBar* v = f.form->ScrollArea()->verticalScrollBar();
        ASSERT_GT(v->maximum(), 0) << "the page must be taller than the window for this test";
        f.form->ShowPage(3);
        v->setValue(v->maximum());
        QTest::keyClick(f.form, Qt::Key_Down);
        EXPECT_EQ(f.form->CurrentPage(), 3) << "Down at the bottom of the last page stays";
        EXPECT_EQ(v->value(), v->maximum());
        f.form->ShowPage(2);
        // ShowPage(2) starts at the top of page 2, so Up moves to page 1 and places it at its
        // bottom, as if reading continued upward.
        QTest::keyClick(f.form, Qt::Key_Up);
        EXPECT_EQ(f.form->CurrentPage(), 1) << "Up at the top goes to the previous page";
        EXPECT_EQ(v->value(), v->maximum()) << "showing its bottom";
        // From the bottom of page 1, Down moves on to page 2 at its top. A second Down stays on
        // the page and scrolls within it.
        QTest::keyClick(f.form, Qt::Key_Down);
        EXPECT_EQ(f.form->CurrentPage(), 2);
        EXPECT_EQ(v->value(), v->minimum());
        QTest::keyClick(f.form, Qt::Key_Down);
        EXPECT_EQ(f.form->CurrentPage(), 2);
        EXPECT_GT(v->value(), v->minimum()) << "Down inside a page scrolls";
        // Ctrl+PageDown takes page 2 to 3 and PageUp brings it back to 2. Home and End jump to 1
        // and 3, and Ctrl+PageUp from 3 lands on 1, not 2.
        QTest::keyClick(f.form, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(f.form->CurrentPage(), 3);
        QTest::keyClick(f.form, Qt::Key_PageUp);
        EXPECT_EQ(f.form->CurrentPage(), 2);
        QTest::keyClick(f.form, Qt::Key_Home);
        EXPECT_EQ(f.form->CurrentPage(), 1);
        QTest::keyClick(f.form, Qt::Key_End);
        EXPECT_EQ(f.form->CurrentPage(), 3);
        QTest::keyClick(f.form, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(f.form->CurrentPage(), 1);
    });
}

TEST(Preview, EscapeCloses) {
    PreviewFixture f(3);
    WithFinishedPreview(f, [&] {
        QTest::keyClick(f.form, Qt::Key_Escape);
        EXPECT_TRUE(f.form->Closed());
    });
}

TEST(Preview, ProgressShowsStepsOfFiveAndEmptiesAtTheEnds) {
    // Built with no report and no dialog service, since Progress and ProgressText need only the
    // form.
    TReportPreviewForm form(nullptr, nullptr);
    std::vector<std::string> shown;
    // The text changes only once progress is at least five points past the last shown value: 5
    // after nothing, 10 after 5, 16 after 10, 99 after 16. Values 7 and 9 keep "5%", values under
    // 5 show nothing and 100 empties it.
    for (int p : {0, 1, 4, 5, 7, 9, 10, 16, 99, 100}) {
        form.Progress(p);
        shown.push_back(form.ProgressText().toStdString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"", "", "", "5%", "5%", "5%", "10%", "16%", "99%", ""}));
}

TEST(Preview, ZoomButtonsActAsOneGroup) {
    PreviewFixture f(3);
    f.report().PrevInitialZoom = pzZoomToWidth;
    f.report().PreviewWidth = 900;
    f.report().PreviewHeight = 600;
    WithFinishedPreview(f, [&] {
        EXPECT_TRUE(f.form->ZoomWidthAction()->isChecked());
        double width = f.form->ZoomFactor();
        // The zoom actions are exclusive, so checking fit unchecks width.
        f.form->ZoomFitAction()->trigger();
        EXPECT_TRUE(f.form->ZoomFitAction()->isChecked());
        EXPECT_FALSE(f.form->ZoomWidthAction()->isChecked());
        // Fitting the whole page can be no larger than fitting its width, and in a 900 by 600
        // window the page height is the limit.
        EXPECT_LT(f.form->ZoomFactor(), width) << "a landscape page fitted whole is smaller than fitted to width";
        f.form->Zoom100Action()->trigger();
        EXPECT_DOUBLE_EQ(f.form->ZoomFactor(), 1.0);
        EXPECT_EQ(f.form->ZoomWidthAction()->toolTip(), "Largura da página na janela");
        EXPECT_EQ(f.form->CloseAction()->text(), "&Fechar");
        EXPECT_EQ(f.form->CloseAction()->toolTip(), "Fechar a visualização");
    });
}

TEST(Preview, SearchListsTheHitsAndShowsThePageMarked) {
    PreviewFixture f(60);
    WithFinishedPreview(f, [&] {
        // The search ignores case, lists each hit with its page and moves to the page of the first
        // hit.
        f.form->Search("produto 26");
        EXPECT_EQ(f.form->SearchResults(), QStringList{"Página 2: PRODUTO 26"});
        EXPECT_EQ(f.form->CurrentPage(), 2);
        // "página" matches the "Página : n" of each page header, one hit per page.
        f.form->Search("página");
        EXPECT_EQ(f.form->SearchResults().size(), 3);
        // Results are indexed from zero, so entry 2 is the hit on page 3.
        f.form->ShowSearchResult(2);
        EXPECT_EQ(f.form->CurrentPage(), 3);
        f.form->Search("nada disso");
        EXPECT_EQ(f.form->SearchResults(), QStringList{"Nada encontrado"});
    });
}

TEST(Preview, SaveAndLoadAndABadFileLeavesThePreviewAsItWas) {
    PreviewFixture f(60);
    std::string saved = ::testing::TempDir() + "preview.nrp";
    std::string bad = ::testing::TempDir() + "preview-bad.nrp";
    { std::ofstream(bad) << "not a report"; }
    WithFinishedPreview(f, [&] {
        f.prompts.fileName = saved;
        f.form->SaveAction()->trigger();
        f.form->ShowPage(2);
        f.prompts.fileName = bad;
        // A load that fails shows exactly one message and keeps both the page count and the
        // current page.
        f.form->LoadAction()->trigger();
        ASSERT_EQ(f.prompts.errors.size(), 1u);
        EXPECT_EQ(f.form->PageCount(), 3);
        EXPECT_EQ(f.form->CurrentPage(), 2);
        f.prompts.fileName = saved;
        // A good load replaces the pages, returns to page 1 and enables printing, with no new
        // message.
        f.form->LoadAction()->trigger();
        EXPECT_EQ(f.prompts.errors.size(), 1u);
        EXPECT_EQ(f.form->PageCount(), 3);
        EXPECT_EQ(f.form->CurrentPage(), 1);
        EXPECT_TRUE(f.form->PrintAction()->isEnabled());
    });
}

TEST(Preview, PrintGeneratesAgainForThePrinterWithItsPageRange) {
    PreviewFixture f(60);
    std::string all = ::testing::TempDir() + "printed-all.pdf";
    std::string second = ::testing::TempDir() + "printed-2.pdf";
    int generations = 0;
    // BeforePrint runs once per generation, so it counts the preview and each print, since each
    // print generates again.
    f.report().BeforePrint = [&](TBandReport&, bool&) { ++generations; };
    WithFinishedPreview(f, [&] {
        f.prompts.printTo = all;
        f.form->PrintAction()->trigger();
        f.prompts.printTo = second;
        // The range 2 to 2 holds items 26 to 51 only, so the second file has neither 01 nor 60.
        f.prompts.fromPage = f.prompts.toPage = 2;
        f.form->PrintAction()->trigger();
    });
    EXPECT_EQ(generations, 3);
    std::string text = PdfText(all);
    EXPECT_NE(text.find("PRODUTO 01"), std::string::npos);
    EXPECT_NE(text.find("PRODUTO 60"), std::string::npos);
    std::string two = PdfText(second);
    EXPECT_EQ(two.find("PRODUTO 01"), std::string::npos);
    EXPECT_NE(two.find("PRODUTO 26"), std::string::npos);
    EXPECT_EQ(two.find("PRODUTO 60"), std::string::npos);
}

// Not a check: leaves a picture of the preview for people to look at.
// Every button of the toolbar is on screen, none behind the overflow arrow.
void ExpectEveryButtonShown(TReportPreviewForm& form) {
    QToolBar* bar = form.ToolBar();
    ASSERT_NE(bar, nullptr);
    // Each action other than a separator needs a visible button whose right edge lies within the
    // bar's width.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        QWidget* button = bar->widgetForAction(a);
        ASSERT_NE(button, nullptr) << a->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << a->text().toStdString() << " hidden";
        EXPECT_LE(button->geometry().right(), bar->width()) << a->text().toStdString();
    }
    // Qt names its toolbar overflow button qt_toolbar_ext_button. Keeping it hidden means no
    // action spilled over.
    for (auto* b : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(b->isVisible()) << "the overflow arrow is shown";
}

// With no window manager to maximise it, the window takes the screen's
// available area itself, and its buttons fit there (and when it is resized).
TEST(Preview, MaximisedWithoutAWindowManagerFillsTheScreenWithEveryButtonShown) {
    PreviewFixture f(3);
    f.report().PreviewInitialState = wsMaximized;
    WithFinishedPreview(f, [&] {
        // Lets the maximised geometry take effect before it is read.
        QApplication::processEvents();
        const QRect available = f.form->screen()->availableGeometry();
        // The platform may keep a few pixels for a frame.
        EXPECT_NEAR(f.form->frameGeometry().width(), available.width(), 8);
        EXPECT_NEAR(f.form->frameGeometry().height(), available.height(), 8);
        ExpectEveryButtonShown(*f.form);
        // Saves a screenshot of the maximised window in the temp directory.
        EXPECT_TRUE(f.form->grab().save(QString::fromStdString(::testing::TempDir() + "report_preview_screen.png")));
        // Checks again at a smaller size, then back at the full available size.
        for (QSize size : {QSize(1400, 900), available.size()}) {
            SCOPED_TRACE(size.width());
            f.form->resize(size);
            QApplication::processEvents();
            ExpectEveryButtonShown(*f.form);
        }
    });
}

// A report finished before its window opens shows every page's thumbnail.
TEST(Preview, OpenedOnAFinishedReportShowsItsThumbnails) {
    PreviewFixture f(60);  // 3 pages
    TRptPageStore store;
    f.report().Generate(store);
    store.Finish();
    ASSERT_EQ(store.PageCount(), 3);
    // A second form, opened on the already finished store instead of through Preview. Open comes
    // first, then GenerationFinished, as a report that ended before its window would.
    TReportPreviewForm form(&f.report(), &f.prompts);
    form.Open(store);
    form.GenerationFinished();
    EXPECT_EQ(form.ThumbnailCount(), 3);
    EXPECT_EQ(form.CurrentPage(), 1);
    EXPECT_EQ(form.PageText(), "Página 1 de 3");
    form.close();
}

TEST(Preview, RendersAPicture) {
    PreviewFixture f(30);
    f.report().PreviewWidth = 1200;
    f.report().PreviewHeight = 800;
    WithFinishedPreview(f, [&] {
        QString path = QString::fromStdString(::testing::TempDir() + "report_preview.png");
        // Only the saving is checked; the image itself is for people to inspect.
        EXPECT_TRUE(f.form->grab().save(path));
    });
}

}  // namespace
}  // namespace nota::test
