// Text layout of the printable controls: word wrap, auto size, stretching
// across a page end, masks and system data; frames and backgrounds.
#include <gtest/gtest.h>

#include "report/fonts.h"
#include "report/report.h"
#include "report_fixtures.h"

namespace nota::test {
namespace {

// A one-band report (a detail per record) with one label on it.
struct OneLabel {
    test::TSaleItems items;
    TBandReport report;
    TRptBand* detail;
    TRptLabel* label;
    // records sets how many rows the data set gets, so the detail band prints that many times;
    // AStretchedTextCrossesThePageEnd passes 2 to print the stretched label twice.
    explicit OneLabel(int records = 1) {
        items.AddItems(1, records);
        items.Open();
        report.DataSet = &items;
        detail = report.CreateBand(rbDetail);
        detail->Height = 200;
        label = detail->Add<TRptLabel>();
        // The label sits at left 50 and top 10 and is 600 wide. Later tests rely on these numbers:
        // a right edge of 50 + 600 = 650, and text placed at the page margin of 100 plus 50 across
        // and plus 10 down.
        label->SetBounds(50, 10, 600, 50);
    }
    // Generates into a new store on each call, so a test can change the label and run the same
    // fixture again, as the auto-size test does. Finish is called before the store is handed back.
    TRptPageStore Run() {
        TRptPageStore store;
        report.Generate(store);
        store.Finish();
        return store;
    }
};

TEST(Controls, WordWrapBreaksAtSpacesAndHyphensWithinTheWidth) {
    OneLabel f;
    f.label->Caption = "Arroz tipo-1 integral pacote de cinco quilos";
    f.label->AutoStretch = true;
    f.Run();
    TRptTextMeasure m;
    const auto& lines = f.label->Lines();
    // The wrap checks below prove nothing unless the caption really breaks into two or more lines.
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(m.TextWidth(f.label->Font, l), 600) << l;
        joined += l;
    }
    // Nothing lost but the blanks at the breaks.
    std::string compact, original = f.label->Caption;
    for (char c : original)
        if (c != ' ') compact += c;
    std::string got;
    for (char c : joined)
        if (c != ' ') got += c;
    EXPECT_EQ(got, compact);
    // A line could not have taken the next word.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // Takes the next line's first word, with its trailing blank or hyphen: for "tipo-1
        // integral" that is "tipo-". The current line plus a space and that word must be wider
        // than 600, or the wrap broke too early.
        size_t end = lines[i + 1].find_first_of(" -");
        std::string next = end == std::string::npos ? lines[i + 1] : lines[i + 1].substr(0, end + 1);
        EXPECT_GT(m.TextWidth(f.label->Font, lines[i] + " " + next), 600) << lines[i] << " | " << next;
    }
}

TEST(Controls, AWordWiderThanTheBoxKeepsWhatFits) {
    OneLabel f;
    f.label->Width = 100;
    f.label->Caption = "Paralelepipedo ok";
    f.Run();
    // Exactly two lines: a leading part of the over-wide word, then "ok". The rest of the cut word
    // is not printed on a line of its own.
    ASSERT_EQ(f.label->Lines().size(), 2u);
    EXPECT_LT(f.label->Lines()[0].size(), std::string("Paralelepipedo").size());
    EXPECT_EQ(f.label->Lines()[0], std::string("Paralelepipedo").substr(0, f.label->Lines()[0].size()));
    EXPECT_EQ(f.label->Lines()[1], "ok");
}

TEST(Controls, WithoutStretchOnlyTheLinesThatFitArePrinted) {
    OneLabel f;
    f.label->Width = 150;
    f.label->Height = 90;  // two lines of Arial 10 (about 41 each)
    f.label->Caption = "um dois tres quatro cinco seis sete oito";
    TRptPageStore store = f.Run();
    auto texts = test::PageTexts(store, 0);
    // Only two texts reach the page although the label wrapped into more lines: without
    // AutoStretch, the height of 90 clips the rest.
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_GT(f.label->Lines().size(), 2u);
}

TEST(Controls, AutoSizedRightAlignedLabelKeepsItsRightEdge) {
    OneLabel f;
    f.label->AutoSize = true;
    f.label->Alignment = taRightJustify;
    f.label->Caption = "curto";
    f.Run();
    // Right edge is left plus width. With right alignment, both captions must end at the design
    // edge 650.
    double right1 = f.label->PrintedLeft() + f.label->PrintedWidth();
    f.label->Caption = "um texto bem mais comprido que o primeiro";
    // The longer caption grows the auto-sized label to the left on one line instead of wrapping,
    // so its width passes 600 while the right edge stays put.
    f.Run();
    double right2 = f.label->PrintedLeft() + f.label->PrintedWidth();
    EXPECT_NEAR(right1, 650, 0.01);
    EXPECT_NEAR(right2, 650, 0.01);
    EXPECT_GT(f.label->PrintedWidth(), 600) << "grew past its design width without wrapping";
    EXPECT_EQ(f.label->Lines().size(), 1u);
}

// A stretching text near the page's end carries its remaining lines over,
// in order, and the following band starts below them.
TEST(Controls, AStretchedTextCrossesThePageEnd) {
    OneLabel f(2);
    f.report.Page.PaperSize = TRptPaperSize::A5;  // 2100 long, 100 margins
    f.label->AutoStretch = true;
    f.label->Width = 300;
    std::string text;
    // Sixty words such as "linha1 " in a box 300 wide give enough lines that two records need at
    // least two A5 pages.
    for (int i = 1; i <= 60; ++i) text += "linha" + std::to_string(i) + " ";
    f.label->Caption = text;
    TRptPageStore store = f.Run();
    ASSERT_GE(store.PageCount(), 2);
    std::vector<std::string> all;
    for (int p = 0; p < store.PageCount(); ++p)
        for (auto& t : test::PageTexts(store, p)) all.push_back(t);
    // Both records printed every line, none lost or repeated.
    ASSERT_EQ(all.size(), 2 * f.label->Lines().size());
    // Taking the index modulo the line count checks the first record's lines in wrap order, then
    // the second's.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], f.label->Lines()[i % f.label->Lines().size()]) << i;
    // No text below the usable bottom of a page.
    for (int p = 0; p < store.PageCount(); ++p) {
        for (const TRptDrawOp& op : store.Page(p).Ops()) {
            if (op.Kind == TRptOpKind::Text) {
                // 2100 of page length minus the 100 bottom margin, with one unit of slack.
                EXPECT_LE(op.Y + op.H, 2100 - 100 + 1);
            }
        }
    }
}

TEST(Controls, DataFieldsWithAndWithoutMasks) {
    test::TSaleItems items;
    items.AddItem(1, "X", 1234.5, 0);
    items.Open();
    TBandReport report;
    report.DataSet = &items;
    TRptBand* detail = report.CreateBand(rbDetail);
    struct {
        const char* field;
        const char* mask;
        const char* printed;
    } table[] = {{"qt", "#,##0.00", "1.234,50"},       {"qt", "", "1234,5"},  {"codigonota", "000", "001"},
                 {"data", "dd/mm/yyyy", "09/12/2025"}, {"produto", "#", "X"}, {"nada", "", ""}};
    for (auto& c : table) {
        auto* t = detail->Add<TRptDBText>();
        t->DataSet = &items;
        t->DataField = c.field;
        t->Mask = c.mask;
        t->AutoSize = true;
    }
    TRptPageStore store;
    report.Generate(store);
    store.Finish();
    auto texts = test::PageTexts(store, 0);
    std::vector<std::string> expected;
    // Empty expectations are dropped, and the rest must appear in the order the texts were added
    // to the band.
    for (auto& c : table)
        if (*c.printed) expected.push_back(c.printed);
    EXPECT_EQ(texts, expected);
}

TEST(Controls, SystemDataAndFramesAndBackground) {
    OneLabel f;
    auto* sys = f.detail->Add<TRptSysData>();
    sys->Data = sdDetailCount;
    sys->Text = "Qtd => ";
    sys->AutoSize = true;
    f.label->Caption = "x";
    f.label->Frame.DrawTop = f.label->Frame.DrawLeft = true;
    f.label->Color = 0x00FF00;
    TRptPageStore store = f.Run();
    auto texts = test::PageTexts(store, 0);
    // The label was added to the band before the system data and prints first. sdDetailCount gives
    // 1 for the single record, after the prefix in Text.
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "Qtd => 1"}));
    const auto& ops = store.Page(0).Ops();
    // Background first, then the text moved by the frame (1 point = 4), then the frame lines.
    int fills = 0, frameLines = 0;
    for (const TRptDrawOp& op : ops) {
        if (op.Kind == TRptOpKind::FillRect && op.Color == 0x00FF00) ++fills;
        // Frame lines are black fills 4 wide or 4 high. Only top and left are switched on, so
        // exactly two are expected.
        if (op.Kind == TRptOpKind::FillRect && op.Color == clBlack && (op.W == 4 || op.H == 4)) ++frameLines;
        if (op.Kind == TRptOpKind::Text && store.Page(0).TextOf(op) == "x") {
            // Page margin 100, plus the label's left 50 and top 10, plus the 4 the frame takes.
            EXPECT_EQ(op.X, 100 + 50 + 4);
            EXPECT_EQ(op.Y, 100 + 10 + 4);
        }
    }
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(frameLines, 2);
}

}  // namespace
}  // namespace nota::test
