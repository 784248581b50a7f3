// The preview, setup and progress windows, offscreen, with every question
// answered by the test: the drawn page (pixels that prove the layout),
// navigation, zoom, the keyboard table, saving and loading from the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "textprint/setup_rules.h"
#include "textprint/window/qt_text_printer_ui.h"
#include "textprint/window/text_preview_form.h"
#include "textprint/window/text_progress_form.h"
#include "textprint/window/text_setup_form.h"
#include "window_test_support.h"

namespace nota::test {
namespace {

using test::DrawPage;
using test::InkColumns;
using test::TRecordingUi;
using test::TTestDialogs;

// The colour the preview paints behind striped lines when PaginaZebrada is on.
const QRgb kStripe = qRgb(233, 254, 236);

// Nothing is sent to a port here: tests draw pages or drive the windows directly, and dialogs
// answers every question a window asks.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetJob();
        SetFormatSettings(BrazilianFormatSettings());
        tp.SetUi(&ui);
        tp.TestarPorta = false;
    }
    // Opens a job of three pages, one entry each. NovaPagina only between pages, so the job ends
    // at page 3 and not at an empty fourth page.
    void ThreePages() {
        ASSERT_TRUE(tp.Abrir());
        for (int p = 1; p <= 3; ++p) {
            tp.Imp(1, 1, Ansi("Página ") + std::to_string(p));
            if (p < 3) tp.NovaPagina();
        }
    }
    TRecordingUi ui;
    TTestDialogs dialogs;
    TTextPrinter tp;
};

// At the default 80 columns by 66 lines, each character cell is 8 by 16 pixels in this picture.
TEST_F(WindowTest, TwentyCpiTextIsDrawnHalfAsWideAsTenCpi) {
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "MMMMMMMMMMMMMMMMMMMM");
    // Flag 128 draws in 20 cpi, half a cell per character.
    tp.ImpF(3, 1, "MMMMMMMMMMMMMMMMMMMM", 128);
    tp.ImpF(5, 1, "MMMMMMMMMM", 8);  // expanded: twice as wide
    QImage img = DrawPage(tp, 1, false, QSize(8 * 80, 16 * 66));
    auto [a1, b1] = InkColumns(img, 0, 16);
    auto [a3, b3] = InkColumns(img, 32, 48);
    auto [a5, b5] = InkColumns(img, 64, 80);
    // Each width runs from the first to the last inked column, so it differs from the full cell
    // span by the glyphs' side bearings.
    const double w10 = b1 - a1 + 1, w20 = b3 - a3 + 1, w5 = b5 - a5 + 1;
    // 20 characters times 8 pixels is 160. The tolerance of 4 covers those bearings.
    EXPECT_NEAR(w10, 160, 4);  // 20 cells of 8 pixels
    EXPECT_NEAR(w20 / w10, 0.5, 0.03);
    EXPECT_NEAR(w5 / w10, 1.0, 0.03);                     // 10 expanded characters span 20 cells
    // Without the preview flag the page is plain white, with no stripes or frame.
    EXPECT_EQ(img.pixel(600, 600), qRgb(255, 255, 255));  // plain: white paper
}

// The last odd line is striped only under its text; a full-width stripe there would spill past the
// text.
TEST_F(WindowTest, ZebraStripesOddLinesAndTheLastOddLineOnlyBehindItsText) {
    tp.TamanhoQteLinhas = 5;
    tp.TamanhoQteColunas = 20;
    tp.OpcoesPreview.PaginaZebrada = true;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(5, 1, "x");
    // 30 extra pixels make room for the framed page's 15-pixel border on each side.
    QImage img = DrawPage(tp, 1, true, QSize(8 * 20 + 30, 16 * 5 + 30));
    auto at = [&](int line, int x) { return img.pixel(x, 15 + 16 * (line - 1) + 8); };
    EXPECT_EQ(at(1, 100), kStripe);
    EXPECT_EQ(at(2, 100), qRgb(255, 255, 255));
    EXPECT_EQ(at(3, 100), kStripe);
    EXPECT_EQ(at(4, 100), qRgb(255, 255, 255));
    EXPECT_EQ(at(5, 100), qRgb(255, 255, 255));          // no stripe past the text...
    EXPECT_EQ(img.pixel(15 + 1, 15 + 64 + 1), kStripe);  // ...but behind it
    EXPECT_EQ(img.pixel(0, 50), qRgb(0, 0, 0));          // the framed page's black frame
}

// Remalina draws tractor-feed paper: punched holes in side margins, with the text moved right of
// the left margin.
TEST_F(WindowTest, TractorFeedPaperHasHolesAtBothSides) {
    tp.TamanhoQteLinhas = 12;
    tp.TamanhoQteColunas = 20;
    tp.OpcoesPreview.Remalina = true;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "M");
    // 70 extra pixels: the text starts at x = 36, leaving 70 - 36 = 34 to the right of the 160
    // text pixels.
    const int width = 8 * 20 + 70;
    QImage img = DrawPage(tp, 1, true, QSize(width, 16 * 12));
    // One hole per three lines on each side, so 12 lines give 4. They are 3 x 16 = 48 pixels
    // apart, and y lands 25 pixels below each hole's start.
    for (int k = 1; k <= 4; ++k) {  // 12 lines / 3 = 4 holes a side
        const int y = (k - 1) * 48 + 20 + 5;
        EXPECT_EQ(img.pixel(15, y), qRgb(240, 240, 240)) << "left hole " << k;
        EXPECT_EQ(img.pixel(width - 16, y), qRgb(240, 240, 240)) << "right hole " << k;
        EXPECT_EQ(img.pixel(15, y + 20), qRgb(255, 255, 255));  // paper between holes
    }
    auto [first, last] = InkColumns(img, 0, 16);
    // The first ink falls between x = 36 and 40, at the start of the text area.
    EXPECT_GE(first, 36);  // text starts at x = 36
    EXPECT_LT(first, 40);
    (void)last;
}

// Lines longer than the page stop at the page's edge, as the printed page
// does: nothing reaches the tractor margin, the frame or beyond the sheet.
// The tractor sheet also keeps paper above the first line.
TEST_F(WindowTest, PreviewDrawsNothingOutsideThePage) {
    // sheet is where the page may draw. textRight is the first column right of the text area,
    // which every line is cut at.
    struct Case {
        const char* what;
        bool tractor;
        QRect sheet;    // the whole sheet in the picture
        int textRight;  // first column right of the text area
    };
    constexpr int C = 20, L = 6;
    // The tractor sheet adds 70 pixels of width and 16 of height. The framed sheet adds 30 each
    // way, and its text ends one past 15 + 160.
    const Case cases[] = {
        {"tractor feed", true, QRect(0, 0, 8 * C + 70, 16 * L + 16), 36 + 8 * C},
        {"framed sheet", false, QRect(0, 0, 8 * C + 30, 16 * L + 30), 15 + 8 * C + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ResetJob();
        tp.TamanhoQteColunas = C;
        tp.TamanhoQteLinhas = L;
        tp.OpcoesPreview.Remalina = c.tractor;
        ASSERT_TRUE(tp.Abrir());
        tp.Imp(1, 1, std::string(3 * C, 'M'));
        tp.ImpF(3, C - 2, "MMMMMMMMMM", 8);  // expanded, starting near the edge
        tp.Imp(L, 5, std::string(2 * C, 'W'));
        // The picture is 120 by 60 larger than the sheet, so anything drawn past it would show on
        // DrawPage's magenta fill.
        const QImage img = DrawPage(tp, 1, true, c.sheet.size() + QSize(120, 60));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Outside the sheet every pixel must keep the fill colour.
                if (!c.sheet.contains(x, y)) {
                    ASSERT_EQ(img.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
                }
            }
        // The framed sheet has a one-pixel black border, which the margin scan excludes. The
        // tractor sheet has none.
        const int frame = c.tractor ? 0 : 1;
        // No dark pixel may appear between the text area and the sheet's edge.
        for (int y = frame; y < c.sheet.height() - frame; ++y)
            for (int x = c.textRight + 1; x < c.sheet.width() - frame; ++x)
                ASSERT_GE(qGray(img.pixel(x, y)), 128) << "ink in the margin at " << x << "," << y;
        // The last column with ink in rows [from, to), within the sheet.
        auto lastInk = [&](int from, int to) {
            // Scans the whole width and keeps the rightmost dark column.
            int last = -1;
            for (int x = frame; x < c.sheet.width() - frame; ++x)
                for (int y = from; y < to; ++y)
                    if (qGray(img.pixel(x, y)) < 128) last = x;
            return last;
        };
        // The text does reach the edge: it is cut there, not left out.
        const int top = c.tractor ? 8 : 15;
        // The long line reaches within one cell of textRight, so it is clipped, not dropped.
        EXPECT_GE(lastInk(top, top + 16), c.textRight - 8);
        if (c.tractor) {
            EXPECT_EQ(lastInk(0, 6), -1) << "the first line touches the sheet's top";
        }
        // Discards the job so the next case can Abrir a new one.
        tp.Abortar();
    }
}

TEST_F(WindowTest, BoxLettersDrawTheirStrokesAndControlCodesNothing) {
    tp.TamanhoQteColunas = 10;
    tp.TamanhoQteLinhas = 3;
    ASSERT_TRUE(tp.Abrir());
    TextJob().entries.Add("0001002001016B-i");
    // A C entry sends raw codes to the printer, and the picture shows nothing for it.
    TextJob().entries.Add("0001003001016C27 64");
    QImage img = DrawPage(tp, 1, false, QSize(80, 48));
    EXPECT_LT(qGray(img.pixel(4, 16 + 7)), 128);      // '-': (0,7)-(8,7)
    // The 'i' is a vertical stroke at x 4 in the second cell, from x 8.
    EXPECT_LT(qGray(img.pixel(8 + 4, 16 + 2)), 128);  // 'i': (4,0)-(4,16) in the next cell
    EXPECT_EQ(InkColumns(img, 32, 48).first, -1);     // the C entry drew nothing
}

TEST_F(WindowTest, NavigationAndTheDirectPagePrompt) {
    ThreePages();
    TTextPreviewForm form(tp, dialogs);
    form.show();
    // The title shows the current page and the total.
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("TextPrinter Preview - Página 1/3"));
    // Anterior on the first page stays there, and Proxima at 739-740 stops at the last page.
    form.Anterior();
    EXPECT_EQ(form.CurrentPage(), 1);
    form.Proxima();
    form.Proxima();
    form.Proxima();
    EXPECT_EQ(form.CurrentPage(), 3);
    form.Primeira();
    form.Ultima();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("TextPrinter Preview - Página 3/3"));
    // Answers for the five Direto calls. "2" jumps; "0" and "4" are out of range and ignored
    // silently; "dois" is not a number and gets a message; nullopt is a cancelled prompt.
    dialogs.textAnswers = {QString("2"), QString("0"), QString("4"), QString("dois"), std::nullopt};
    form.Direto();
    EXPECT_EQ(form.CurrentPage(), 2);
    form.Direto();
    form.Direto();
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
    form.Direto();
    EXPECT_EQ(dialogs.messages, std::vector<QString>{QString::fromUtf8("Página inválida...")});
    form.Direto();  // cancelled: nothing happens
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// An empty job counts as 9999 pages, and the preview shows that total as is.
TEST_F(WindowTest, EmptyJobPreviewsAsPageOneOf9999) {
    ASSERT_TRUE(tp.Abrir());
    TTextPreviewForm form(tp, dialogs);
    form.show();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("TextPrinter Preview - Página 1/9999"));
}

// The starting zoom comes from PreviewZoom: 100 and 250 are kept, 10 is raised to 20, and 500 and
// -7 fall back to 100.
TEST_F(WindowTest, ZoomRules) {
    ThreePages();
    struct Case {
        int previewZoom;
        int expected;
    } initial[] = {{100, 100}, {250, 250}, {10, 20}, {500, 100}, {-7, 100}};
    for (const auto& c : initial) {
        tp.OpcoesPreview.PreviewZoom = c.previewZoom;
        TTextPreviewForm form(tp, dialogs);
        form.show();
        EXPECT_EQ(form.Zoom(), c.expected) << c.previewZoom;
    }
    tp.OpcoesPreview.PreviewZoom = 100;
    TTextPreviewForm form(tp, dialogs);
    form.resize(900, 700);
    form.show();
    QApplication::processEvents();
    const QSize pic = form.PictureSize();
    // At 100% the picture is the framed page: 8 x 80 + 30 by 16 x 66 + 30.
    EXPECT_EQ(pic, QSize(8 * 80 + 30, 16 * 66 + 30));
    // VISOR is 10 pixels larger than the picture each way.
    EXPECT_EQ(form.VISOR->size(), QSize(pic.width() + 10, pic.height() + 10));

    // A left click adds 40: 100 becomes 140.
    form.ClickZoom(Qt::LeftButton, {0, 0});
    EXPECT_EQ(form.Zoom(), 140);
    form.ZoomVisor->setValue(380);
    // From 380, adding 40 gives 420, which is capped at 400.
    form.ClickZoom(Qt::LeftButton, {0, 0});
    EXPECT_EQ(form.Zoom(), 400);
    form.ZoomVisor->setValue(45);
    // A right click takes off 40. From 45 that gives 5, which is raised to the minimum of 20.
    form.ClickZoom(Qt::RightButton, {0, 0});
    EXPECT_EQ(form.Zoom(), 20);
    // The picture is scaled by the zoom and rounded, plus VISOR's 10-pixel margin.
    EXPECT_EQ(form.VISOR->width(), static_cast<int>(std::round(pic.width() * 0.2)) + 10);

    // Full fits the whole page inside the scroll area's viewport.
    form.Full();
    QApplication::processEvents();
    const QSize viewport = form.Scroller->viewport()->size();
    EXPECT_LE(form.VISOR->width(), viewport.width());
    EXPECT_LE(form.VISOR->height(), viewport.height());
    // Largura fits the width: VISOR ends up within 60 pixels of the scroller's width, never above
    // it.
    form.Largura();
    EXPECT_LE(form.VISOR->width(), form.Scroller->width());
    EXPECT_GT(form.VISOR->width(), form.Scroller->width() - 60);
    form.Cem();
    EXPECT_EQ(form.Zoom(), 100);
    // Clicking zooms in and scrolls the clicked spot towards the middle.
    form.ClickZoom(Qt::LeftButton, {600, 900});
    EXPECT_EQ(form.Zoom(), 140);
    // The horizontal value is clamped to the scrollbar's maximum. The vertical value is expected
    // unclamped at this size.
    EXPECT_EQ(form.Scroller->horizontalScrollBar()->value(),
              std::min(form.Scroller->horizontalScrollBar()->maximum(),
                       600 - std::min(form.Scroller->width(), form.VISOR->width()) / 2));
    EXPECT_EQ(form.Scroller->verticalScrollBar()->value(),
              900 - std::min(form.Scroller->height(), form.VISOR->height()) / 2);
}

// The keyboard table, one row per key.
TEST_F(WindowTest, KeyboardTable) {
    ThreePages();
    int prints = 0;
    // Counts prints and refuses them, so Ctrl+P can be checked without sending anything to a port.
    tp.OnBeforePrint = [&](TTextPrinter*, bool& go) {
        ++prints;
        go = false;
    };
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<void(TTextPreviewForm&)> check;
    };
    // Builders for checks that compare the page or a scrollbar value after a key.
    auto page = [](int n) { return [n](TTextPreviewForm& f) { EXPECT_EQ(f.CurrentPage(), n); }; };
    auto hscroll = [](int v) {
        return [v](TTextPreviewForm& f) { EXPECT_EQ(f.Scroller->horizontalScrollBar()->value(), v); };
    };
    auto vscroll = [](int v) {
        return [v](TTextPreviewForm& f) { EXPECT_EQ(f.Scroller->verticalScrollBar()->value(), v); };
    };
    // The keys run in order, and each check sees what the earlier keys left. Right moves 20,
    // Shift+Right 100 more to 120, and Left back 20 to 100. The keypad keys step the zoom by 5 and
    // back.
    const Case cases[] = {
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, page(2)},
        {"End", Qt::Key_End, Qt::NoModifier, page(3)},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, page(2)},
        {"Home", Qt::Key_Home, Qt::NoModifier, page(1)},
        {"Right", Qt::Key_Right, Qt::NoModifier, hscroll(20)},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, hscroll(120)},
        {"Left", Qt::Key_Left, Qt::NoModifier, hscroll(100)},
        {"Down", Qt::Key_Down, Qt::NoModifier, vscroll(20)},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, vscroll(120)},
        {"Up", Qt::Key_Up, Qt::NoModifier, vscroll(100)},
        {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, [](TTextPreviewForm& f) { EXPECT_EQ(f.Zoom(), 105); }},
        {"keypad -", Qt::Key_Minus, Qt::KeypadModifier, [](TTextPreviewForm& f) { EXPECT_EQ(f.Zoom(), 100); }},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, [&](TTextPreviewForm&) { EXPECT_EQ(prints, 1); }},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, [&](TTextPreviewForm&) { EXPECT_TRUE(ui.setupSeen); }},
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, [&](TTextPreviewForm&) { EXPECT_EQ(dialogs.saves, 1); }},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, [&](TTextPreviewForm&) { EXPECT_EQ(dialogs.opens, 1); }},
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, [&](TTextPreviewForm&) { EXPECT_EQ(dialogs.texts, 1); }},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, [](TTextPreviewForm& f) { EXPECT_FALSE(f.isVisible()); }},
    };
    // The setup the Ctrl+S opens is answered OK with the job as it is.
    TSetupChoice keep;
    // Answering the setup OK with all pages keeps the job unchanged for the keys that follow.
    keep.allPages = true;
    ui.setupAnswer = keep;
    TTextPreviewForm form(tp, dialogs);
    // A small window, so the page overflows and the arrow keys have something to scroll.
    form.resize(540, 300);
    form.show();
    QApplication::processEvents();
    // Keys reach the window first whichever control has the focus.
    form.VISOR->setFocus();
    for (const Case& c : cases) {
        QTest::keyClick(form.VISOR, c.key, c.mods);
        // The trace is set after the key, before its check, so a failing check names the key.
        SCOPED_TRACE(c.name);
        c.check(form);
    }
}

TEST_F(WindowTest, ButtonsFollowThePreviewOptionsAndDisabledOnesDoNotAct) {
    ThreePages();
    int prints = 0;
    tp.OnBeforePrint = [&](TTextPrinter*, bool& go) {
        ++prints;
        go = false;
    };
    // Inativo keeps the button visible but disabled. Invisivel at 883 hides it.
    tp.OpcoesPreview.BotaoImprimir = TStatBut::Inativo;
    tp.OpcoesPreview.BotaoGravar = TStatBut::Invisivel;
    TTextPreviewForm form(tp, dialogs);
    form.show();
    EXPECT_FALSE(form.IMPRIMIR->isEnabled());
    EXPECT_TRUE(form.IMPRIMIR->isVisible());
    EXPECT_FALSE(form.SALVAR->isVisible());
    EXPECT_TRUE(form.SETUP->isEnabled() && form.ABRIR->isVisible());
    // The shortcuts of a disabled or hidden button must not act either.
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(dialogs.saves, 0);
}

TEST_F(WindowTest, SaveUsesTheChosenFilterForTheExtension) {
    ThreePages();
    // The report title becomes the initial file name offered by the save dialog.
    tp.TitulodoRelatorio = "Venda";
    const std::string base = test::TempPath("salvo");
    TTextPreviewForm form(tp, dialogs);
    form.show();
    // Filter 1 saves the job file. Its extension replaces the typed ".txt", so base.txt is never
    // written.
    dialogs.saveAnswer = TTestDialogs::SaveChoice{QString::fromStdString(base + ".txt"), 1};
    form.Salvar();
    EXPECT_EQ(dialogs.lastInitialName, "Venda");
    // Four filters are offered, the fourth being PDF.
    ASSERT_EQ(dialogs.lastFilters.size(), 4);
    EXPECT_EQ(dialogs.lastFilters[3], "Documento PDF (*.PDF)");
    // The saved job file starts with the TextPrinter header.
    EXPECT_EQ(test::ReadFile(base + ".RTX").substr(0, 15), "<< TextPrinter ");
    EXPECT_NE(::access((base + ".txt").c_str(), F_OK), 0);

    // Filter 3 writes plain text, and .TXT is added to a name without an extension.
    dialogs.saveAnswer = TTestDialogs::SaveChoice{QString::fromStdString(base), 3};
    form.Salvar();
    // The text is written in the engine's 8-bit encoding, so the expected text goes through Ansi.
    EXPECT_EQ(test::ReadFile(base + ".TXT").substr(0, 8), Ansi("Página 1"));

    // Filter 4 writes PDF, and ".x" is replaced by .PDF.
    dialogs.saveAnswer = TTestDialogs::SaveChoice{QString::fromStdString(base + ".x"), 4};
    form.Salvar();
    const std::string pdf = base + ".PDF";
    // Reads the PDF's text through pdftotext, which must be installed for this check.
    FILE* p = ::popen(("pdftotext '" + pdf + "' -").c_str(), "r");
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
    EXPECT_NE(text.find("Página 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Página 3"), std::string::npos) << text;
    // pdftotext ends each page with a form feed, so three of them mean three PDF pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);  // one PDF page per job page
    // No save failed, since no error message was shown.
    EXPECT_TRUE(dialogs.messages.empty());
    for (const char* ext : {".RTX", ".TXT", ".PDF"}) ::unlink((base + ext).c_str());
}

TEST_F(WindowTest, LoadReplacesTheJobAndRestartsAtPageOne) {
    ThreePages();
    const std::string file = test::TempPath("carregar.RTX");
    // Saves the three-page, 80 by 66 job before replacing it with a one-page, 40 by 20 job.
    ASSERT_TRUE(tp.SalvarRTX(file));
    tp.Abortar();
    tp.TamanhoQteColunas = 40;
    tp.TamanhoQteLinhas = 20;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "outro");
    TTextPreviewForm form(tp, dialogs);
    form.show();
    // Ultima moves off page 1, so the reset to page 1 after loading can be seen.
    form.Ultima();
    // The picture follows the current job's 40 by 20 page.
    EXPECT_EQ(form.PictureSize(), QSize(8 * 40 + 30, 16 * 20 + 30));

    // A missing file leaves the one-page job in place.
    dialogs.openAnswer = QString("/nao/existe.RTX");
    form.Abrir();
    EXPECT_EQ(form.PageTotal(), 1);
    // The load error is shown through the engine's UI, ui, not through the window's dialogs.
    EXPECT_EQ(dialogs.messages.size(), 0u);  // the engine's message went to its own UI
    ASSERT_EQ(ui.messages.size(), 1u);

    // Loading replaces the job with the saved pages and page size, and the view goes back to page
    // 1.
    dialogs.openAnswer = QString::fromStdString(file);
    form.Abrir();
    EXPECT_EQ(form.PageTotal(), 3);
    EXPECT_EQ(form.CurrentPage(), 1);
    EXPECT_EQ(form.PictureSize(), QSize(8 * 80 + 30, 16 * 66 + 30));
    ::unlink(file.c_str());
}

// The whole path through the Qt user interface: Fechar opens the preview
// modally, Ctrl+P prints from it with the progress dialog up (the preview
// disabled meanwhile), Esc closes it and the job is discarded.
TEST_F(WindowTest, FecharShowsThePreviewModallyAndPrintsFromIt) {
    // The real Qt UI, with its questions answered by dialogs, so Fechar shows the real windows.
    TQtTextPrinterUi qtUi(dialogs);
    tp.SetUi(&qtUi);
    const std::string port = test::TempPath("preview-port.prn");
    tp.PortaComunicacao = port;
    // With Preview on, Fechar shows the preview instead of printing at once.
    tp.OpcoesPreview.Preview = true;
    ThreePages();
    bool sawPreview = false, previewDisabledWhilePrinting = false, progressShown = false;
    // A zero-delay timer fires only once Fechar's modal loop runs, when the preview is the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        // If Fechar showed no preview, nothing is driven and sawPreview stays false.
        auto* form = qobject_cast<TTextPreviewForm*>(QApplication::activeModalWidget());
        if (form == nullptr) return;
        sawPreview = true;
        EXPECT_EQ(form->windowState() & Qt::WindowMaximized, Qt::WindowMaximized);
        // Watch the run from inside: the engine pumps the queue per entry.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TTextProgressForm*>(w) && w->isVisible()) {
                    progressShown = true;
                    previewDisabledWhilePrinting = !form->isEnabled();
                }
        });
        probe.start(0);
        // Ctrl+P prints synchronously from inside the preview. The probe's ticks fall within this
        // call.
        QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
        probe.stop();
        // Once printing ends, the preview is enabled again.
        EXPECT_TRUE(form->isEnabled());
        // Esc closes the preview, which ends the modal call in Fechar.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    // Fechar returns only after the preview closes, and the job is discarded.
    EXPECT_TRUE(tp.Fechar());
    EXPECT_TRUE(sawPreview);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(previewDisabledWhilePrinting);
    EXPECT_FALSE(TextJob().open);
    EXPECT_EQ(TextJob().entries.Count(), 0);
    const std::string bytes = test::ReadFile(port);
    // Page 3's text reached the port, so the print started from the preview ran to the last page.
    EXPECT_NE(bytes.find("P\xa0gina 3"), std::string::npos) << test::Show(bytes);
    EXPECT_TRUE(dialogs.messages.empty());
    ::unlink(port.c_str());
}

// ModeloPelaImpressora picks the model by known words in the printer's name. Its second argument
// is returned when no word matches.
TEST(SetupRules, ModelByPrinterName) {
    struct Case {
        const char* name;
        TModelo expected;
    } cases[] = {
        {"EPSON LX-300", TModelo::Epson}, {"Generic / Text Only", TModelo::Epson},
        {"generic", TModelo::Epson},      {"Genérico Texto", TModelo::Epson},
        {"Grafix 9", TModelo::Epson},     {"RIMA XT-180", TModelo::Rima},
        {"Emilia PCi", TModelo::Rima},    {"hp LaserJet", TModelo::HP},
        {"DeskJet 840C", TModelo::HP},    {"GRÁFICO A4", TModelo::Grafico},
        {"Grafico A4", TModelo::Grafico}, {"Especial do caixa", TModelo::Personalizado},
        {"Gráfico A4", TModelo::Rima},  // only a..z are upper-cased: "GRáFICO" matches nothing
        {"nota-raw", TModelo::Rima},    // no word known: the model stays as it was
    };
    // Rima is the fallback here, so a name that matches nothing comes back as Rima.
    for (const auto& c : cases) EXPECT_EQ(ModeloPelaImpressora(Ansi(c.name), TModelo::Rima), c.expected) << c.name;
}

// A setup request with HP chosen, a custom model name, the given page range and 2 copies.
TSetupRequest Request(int first, int last) {
    TSetupRequest r;
    r.caption = "TextPrinter Setup";
    r.model = TModelo::HP;
    r.customModelName = "Meu modelo";
    r.firstPage = first;
    r.lastPage = last;
    r.copies = 2;
    return r;
}

TEST_F(WindowTest, SetupShowsTheJobAndHandsBackTheChoice) {
    TTextSetupForm form(dialogs, Request(5, 7));
    form.show();
    // A range other than 1 to 9999 selects the page-range option and enables both fields.
    EXPECT_TRUE(form.SELPAG1->isChecked());
    EXPECT_TRUE(form.PAGINI->isEnabled() && form.PAGFIM->isEnabled());
    EXPECT_EQ(form.PAGINI->text(), "5");
    EXPECT_EQ(form.PAGFIM->text(), "7");
    EXPECT_EQ(form.COPIAS->text(), "2");
    // The custom model's name is the fifth entry, and the selected index equals the model's enum
    // value.
    ASSERT_EQ(form.MODELOS->count(), 5);
    EXPECT_EQ(form.MODELOS->itemText(4), "Meu modelo");
    EXPECT_EQ(form.MODELOS->currentIndex(), static_cast<int>(TModelo::HP));
    EXPECT_EQ(form.windowTitle(), "TextPrinter Setup");

    // Choosing all pages disables the first-page field and sets the last page to 9999.
    form.SELPAG0->click();
    EXPECT_FALSE(form.PAGINI->isEnabled());
    EXPECT_EQ(form.PAGFIM->text(), "9999");
    form.SELPAG1->click();
    // A first page of 0 is raised to 1 when the field loses focus.
    form.PAGINI->setText("0");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(form.PAGINI, &out);
    EXPECT_EQ(form.PAGINI->text(), "1");
    // An empty field on focus-out shows the integer conversion message instead.
    form.PAGINI->clear();
    QApplication::sendEvent(form.PAGINI, &out);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "'' is not a valid integer value");

    form.COPIAS->clear();
    // Only digits are accepted as typed: "1a2-" keeps "12".
    QTest::keyClicks(form.COPIAS, "1a2-");
    EXPECT_EQ(form.COPIAS->text(), "12");
    // The up button adds one copy: 12 becomes 13.
    form.UpDown1Up->click();
    EXPECT_EQ(form.COPIAS->text(), "13");
    form.COPIAS->setText("50");
    // 50 is the upper limit, so the up button leaves it at 50.
    form.UpDown1Up->click();
    EXPECT_EQ(form.COPIAS->text(), "50");

    form.PREVIEW->setChecked(true);
    form.PAGINI->setText("2");
    // Choice returns the fields as text, as typed, along with the options.
    TSetupChoice c = form.Choice();
    EXPECT_FALSE(c.allPages);
    EXPECT_EQ(c.firstPage, "2");
    EXPECT_EQ(c.copies, "50");
    EXPECT_TRUE(c.preview);
}

TEST_F(WindowTest, SetupWithThePreviewUpHasNoCancelAndCannotBeDismissed) {
    TSetupRequest r = Request(1, 9999);
    // This is the setup shown with the preview up, and it has no Cancel.
    r.showCancel = false;
    TTextSetupForm form(dialogs, r);
    form.show();
    EXPECT_FALSE(form.CANCELAR->isVisible());
    // The range 1 to 9999 shows as all pages, with the first-page field disabled.
    EXPECT_TRUE(form.SELPAG0->isChecked());
    EXPECT_FALSE(form.PAGINI->isEnabled());
    // Esc does not close the dialog. Only OK does, with Accepted.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.OK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(WindowTest, ProgressAnimatesDisablesTheOtherWindowsAndAsksBeforeCancelling) {
    QWidget other;
    // Another top-level window, used to see the progress form disable and then re-enable it.
    other.show();
    // Caption, report name, maximum of 3 steps, then the colours.
    TProgressRequest r{"Imprimindo", "Cupom 7", 3, clBtnFace, clBlack};
    {
        TTextProgressForm form(dialogs, r);
        form.show();
        EXPECT_EQ(form.windowTitle(), "Imprimindo");
        EXPECT_EQ(form.NOMEREL->text(), "Cupom 7");
        // While the progress form is shown, other windows are disabled.
        EXPECT_FALSE(other.isEnabled());
        // Frame is class-wide, and it reads 1 once the form is shown.
        EXPECT_EQ(TTextProgressForm::Frame(), 1);
        std::vector<int> frames;
        for (int i = 0; i < 7; ++i) {
            form.desenha();  // what each tick of Timer1 runs
            frames.push_back(TTextProgressForm::Frame());
        }
        EXPECT_TRUE(form.Timer1->isActive());
        // The animation cycles through six frames, 0 to 5, and wraps from 5 back to 0.
        EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 5, 0, 1, 2}));
        EXPECT_EQ(form.Timer1->interval(), 500);
        // Each Step advances the bar by one.
        form.Step();
        form.Step();
        EXPECT_EQ(form.Progresso->value(), 2);

        // The first cancel click is answered No and the second Yes. Cancel is requested only after
        // a Yes.
        dialogs.confirmAnswers = {false, true};
        form.SpeedButton1->click();
        EXPECT_FALSE(TTextProgressForm::CancelRequested());
        form.SpeedButton1->click();
        EXPECT_TRUE(TTextProgressForm::CancelRequested());
        EXPECT_EQ(dialogs.lastConfirm, "Deseja realmente Cancelar ?");
    }
    // Destroying the progress form re-enables the other windows.
    EXPECT_TRUE(other.isEnabled());
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform lets the widgets run without a display, unless the environment
    // already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any test creates widgets or runs the event loop.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
