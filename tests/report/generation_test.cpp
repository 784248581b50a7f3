// The generation loop traced as (page, band, top) events: group breaks, page
// breaks with rounded band heights, the summary, empty datasets, totals.
#include <gtest/gtest.h>

#include "report/report.h"
#include "report_fixtures.h"

namespace nota::test {
namespace {

using test::TTraceEvent;

// Turns a braced list of events into a vector, so EXPECT_EQ compares a vector with a vector and
// prints both sides on failure.
std::vector<TTraceEvent> Ev(std::initializer_list<TTraceEvent> list) { return list; }

TEST(Generation, OneItemPrintsEveryBandOnOnePage) {
    test::TSaleItems items;
    items.AddItems(5, 1);
    items.Open();
    test::TSaleLikeReport r(items);
    TRptPageStore store;
    auto trace = test::Trace(r.report, store);
    // The tops add up from the 100 top margin with the rounded heights: PH 100, CH 100+389 = 489,
    // GH 489+68 = 557, D 557+64 = 621, GF 621+57 = 678, S 678+83 = 761.
    EXPECT_EQ(trace,
              Ev({{1, "PH", 100}, {1, "CH", 489}, {1, "GH", 557}, {1, "D", 621}, {1, "GF", 678}, {1, "S", 761}}));
    EXPECT_EQ(store.PageCount(), 1);
    EXPECT_TRUE(store.Finished());
}

// Heights round to 389, 68, 64, 57: details 1..25 fit on page 1 (the 25th at
// 1989, leaving 70 of 2059), the 26th opens page 2 with the page and column
// headers but no group header.
TEST(Generation, TwentySixDetailsBreakAfterTheTwentyFifth) {
    test::TSaleItems items;
    items.AddItems(5, 26);
    items.Open();
    test::TSaleLikeReport r(items);
    TRptPageStore store;
    auto trace = test::Trace(r.report, store);
    std::vector<TTraceEvent> expected = {{1, "PH", 100}, {1, "CH", 489}, {1, "GH", 557}};
    // Details step by the rounded 57, so the i-th (zero-based) sits at 621 + 57*i, and the last of
    // the 25 at 621 + 57*24.
    for (int i = 0; i < 25; ++i) expected.push_back({1, "D", 621 + 57 * i});
    EXPECT_EQ(expected.back().top, 1989);
    expected.push_back({2, "PH", 100});
    expected.push_back({2, "CH", 489});
    // The record on page 2 belongs to the same sale, so no group header prints. The detail takes
    // 100+389+68 = 557, the footer 557+57 = 614 and the summary 614+83 = 697.
    expected.push_back({2, "D", 557});
    expected.push_back({2, "GF", 614});
    expected.push_back({2, "S", 697});
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(store.PageCount(), 2);
    // The group total and the grand total both count all 26 items.
    auto page2 = test::PageTexts(store, 1);
    // Qt runs 1..26 in a single group, so the group footer and the summary both sum to 351, and
    // both print on page 2.
    EXPECT_EQ(std::count(page2.begin(), page2.end(), "351,00"), 2) << "1+2+...+26 = 351";
    EXPECT_NE(std::find(page2.begin(), page2.end(), "Página : 2"), page2.end());
}

// Sale numbers 1, 1, 2, 1: a group breaks whenever the key differs from the previous record's, so
// the second run of sale 1 gets its own header and footer, giving three GH/GF pairs.
TEST(Generation, AGroupKeyThatReturnsOpensANewGroup) {
    test::TSaleItems items;
    items.AddItem(1, "A", 1, 1);
    items.AddItem(1, "B", 2, 1);
    items.AddItem(2, "C", 4, 1);
    items.AddItem(1, "D", 8, 1);
    items.Open();
    test::TSaleLikeReport r(items);
    TRptPageStore store;
    auto trace = test::Trace(r.report, store);
    std::vector<std::string> bands;
    for (auto& e : trace) bands.push_back(e.band);
    EXPECT_EQ(bands,
              (std::vector<std::string>{"PH", "CH", "GH", "D", "D", "GF", "GH", "D", "GF", "GH", "D", "GF", "S"}));
    // Each footer totals its own group; the summary all of them.
    auto texts = test::PageTexts(store, 0);
    std::vector<std::string> totals;
    for (auto& t : texts)
        if (t == "3,00" || t == "4,00" || t == "8,00" || t == "15,00") totals.push_back(t);
    // Price 1 and qt 1, 2, 4, 8 give footers 1+2 = 3, 4 and 8 and a summary of 15. The detail
    // texts 1,00 and 2,00 fall outside the filter, which leaves GF 3, D 4, GF 4, D 8, GF 8, S 15.
    EXPECT_EQ(totals, (std::vector<std::string>{"3,00", "4,00", "4,00", "8,00", "8,00", "15,00"}))
        << "line totals 4,00 and 8,00 come from the details";
}

TEST(Generation, ASummaryThatDoesNotFitGoesToANewPage) {
    test::TSaleItems items;
    items.AddItems(5, 23);  // the group footer ends at 2015, 44 left for an 83 summary
    items.Open();
    test::TSaleLikeReport r(items);
    TRptPageStore store;
    auto trace = test::Trace(r.report, store);
    ASSERT_GE(trace.size(), 4u);
    // The 23rd detail sits at 621 + 57*22 = 1875 and the footer follows at 1932. The summary then
    // opens page 2 below its page and column headers, at 557.
    auto tail = std::vector<TTraceEvent>(trace.end() - 4, trace.end());
    EXPECT_EQ(tail, Ev({{1, "GF", 1932}, {2, "PH", 100}, {2, "CH", 489}, {2, "S", 557}}));
}

TEST(Generation, AnEmptyDatasetPrintsDetailAndSummaryOnceWhenAsked) {
    test::TSaleItems items;
    items.Open();
    test::TSaleLikeReport r(items);
    TRptPageStore store;
    // With no records, neither column header nor group header prints. The detail prints once at
    // 489 with no record behind it, and the summary follows at 489+57 = 546.
    EXPECT_EQ(test::Trace(r.report, store), Ev({{1, "PH", 100}, {1, "D", 489}, {1, "S", 546}}));
    auto texts = test::PageTexts(store, 0);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "PRODUTO 01"), texts.end());

    // The same report with PrintIfEmpty off produces no band and no page at all.
    r.report.PrintIfEmpty = false;
    TRptPageStore none;
    EXPECT_TRUE(test::Trace(r.report, none).empty());
    EXPECT_EQ(none.PageCount(), 0);
}

TEST(Generation, PageFooterOnEveryPageAndTheLastOnlyWithTheOption) {
    test::TSaleItems items;
    items.AddItems(5, 40);
    items.Open();
    test::TSaleLikeReport r(items);
    TRptBand* footer = r.report.CreateBand(rbPageFooter);
    footer->Height = 50;
    TRptPageStore store;
    auto trace = test::Trace(r.report, store);
    std::vector<TTraceEvent> footers;
    for (auto& e : trace)
        if (e.band == "PF") footers.push_back(e);
    // The footer sits at the bottom margin less its height: 2059 - 50 = 2009 on both pages. The 16
    // details left for page 2 end far above it.
    EXPECT_EQ(footers, Ev({{1, "PF", 2009}, {2, "PF", 2009}}));
    // The reserve moves the break: 24 details fit above a 50 footer.
    int page1Details = 0;
    for (auto& e : trace) page1Details += e.page == 1 && e.band == "D";
    // The 24th detail starts at 1932 and ends at 1989, within 2009. The 25th would end at 2046, so
    // it moves to page 2.
    EXPECT_EQ(page1Details, 24);

    // Dropping LastPageFooter from the options takes the footer off the last page only.
    r.report.Options = FirstPageHeader;
    TRptPageStore store2;
    trace = test::Trace(r.report, store2);
    footers.clear();
    for (auto& e : trace)
        if (e.band == "PF") footers.push_back(e);
    EXPECT_EQ(footers, Ev({{1, "PF", 2009}}));
}

TEST(Generation, CancelStopsAtTheNextRecordAndKeepsTheFinishedPages) {
    test::TSaleItems items;
    items.AddItems(5, 200);
    items.Open();
    test::TSaleLikeReport r(items);
    // Page 1 holds 25 details, and page 2 holds 26 from 557 down to 2059, so 51 are done when page
    // 2 ends. DetailNo below 60 therefore shows that generation stopped soon after page 3 began
    // rather than running all 200.
    r.report.OnEndPage = [](TBandReport& rep) {
        if (rep.PageNumber() == 2) rep.Cancel();
    };
    TRptPageStore store;
    r.report.Generate(store);
    store.Finish();
    EXPECT_TRUE(r.report.Cancelled());
    EXPECT_EQ(store.PageCount(), 3) << "page 3 was begun when the cancel came";
    EXPECT_LT(r.report.DetailNo(), 60);
}

TEST(Generation, ReprintedGroupHeaderOnNewPages) {
    test::TSaleItems items;
    items.AddItems(5, 30);
    items.Open();
    test::TSaleLikeReport r(items);
    // With ReprintOnNewPage set, the group header returns below the page and column headers of
    // page 2 even though codigonota has not changed.
    r.group->ReprintOnNewPage = true;
    TRptPageStore store;
    auto trace = test::Trace(r.report, store);
    std::vector<std::string> page2;
    for (auto& e : trace)
        if (e.page == 2 && page2.size() < 4) page2.push_back(e.band);
    EXPECT_EQ(page2, (std::vector<std::string>{"PH", "CH", "GH", "D"}));
}

// With no dataset, each OnNeedData call decides whether another detail follows. Calls 1 to 3 set
// more to true and the fourth sets it to false, so three details print and sdDetailNo numbers them
// 1, 2, 3.
TEST(Generation, DataFromOnNeedDataWithoutADataset) {
    TBandReport report;
    TRptBand* detail = report.CreateBand(rbDetail);
    detail->Height = 100;
    auto* no = detail->Add<TRptSysData>();
    no->Data = sdDetailNo;
    no->AutoSize = true;
    int supplied = 0;
    report.OnNeedData = [&](TBandReport&, bool& more) { more = ++supplied <= 3; };
    TRptPageStore store;
    report.Generate(store);
    store.Finish();
    EXPECT_EQ(test::PageTexts(store, 0), (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
}  // namespace nota::test
