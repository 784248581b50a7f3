// What leaves the page store: a PDF read back as a reader sees it, and the
// saved-report file with its failure cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "report/report.h"
#include "report_fixtures.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

// Runs a shell command and returns all it wrote to standard output, or an empty string when popen
// fails; the callers treat empty as a missing tool or an unreadable file.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Reads the whole file in binary mode, so byte offsets and sizes in the saved report stay exact.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    // trunc matters because the same bad path is rewritten for each variant: a shorter variant
    // must not keep the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Generates a sale report of `items` items and returns its finished store. The dataset lives in a
// function static, so it outlives the call and is deleted on the next one. Only the latest dataset
// stays alive, and the first call deletes a null pointer, which does nothing.
TRptPageStore Generated(int items) {
    static test::TSaleItems* data = nullptr;
    delete data;
    data = new test::TSaleItems;
    data->AddItems(5, items);
    data->Open();
    test::TSaleLikeReport r(*data);
    TRptPageStore store;
    r.report.Generate(store);
    store.Finish();
    return store;
}

TEST(Pdf, TextIsSelectableAndInReadingOrder) {
    TRptPageStore store = Generated(30);
    ASSERT_EQ(store.PageCount(), 2);
    std::string path = ::testing::TempDir() + "report_order.pdf";
    SaveReportPdf(store, path);
    // The trailing "-" sends the text to standard output, and UTF-8 output lets "Página" match the
    // literals.
    std::string text = RunCommand("pdftotext -enc UTF-8 '" + path + "' -");
    ASSERT_FALSE(text.empty()) << "pdftotext missing or the PDF is unreadable";
    size_t at = text.find("Página : 1");
    ASSERT_NE(at, std::string::npos) << text;
    // Each name is searched from where the previous one was found, so a product printed out of
    // order is reported as missing.
    for (int i = 1; i <= 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PRODUTO %02d", i);
        size_t next = text.find(name, at);
        ASSERT_NE(next, std::string::npos) << name << " missing or out of order";
        at = next;
        if (i == 25) {
            size_t page2 = text.find("Página : 2", at);
            ASSERT_NE(page2, std::string::npos);
            // The first PRODUTO 26 in the whole text must be the first one after the page 2
            // marker, so it appears nowhere earlier, on page 1.
            EXPECT_EQ(text.find("PRODUTO 26"), text.find("PRODUTO 26", page2)) << "item 26 is on page 2";
        }
    }
    // 1+...+30 = 30*31/2 = 465, searched after PRODUTO 30.
    EXPECT_NE(text.find("465,00", at), std::string::npos) << "the total 1+...+30";
    std::string info = RunCommand("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    // Letter is 11 by 8.5 inches, which at 72 points per inch and turned landscape gives 792 by
    // 612.
    EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << "Letter landscape: " << info;
}

TEST(SavedReport, RoundTripKeepsEveryDrawing) {
    TRptPageStore store = Generated(30);
    std::string path = ::testing::TempDir() + "report.nrp";
    SavePageStore(store, path);
    TRptPageStore loaded;
    LoadPageStore(loaded, path);
    ASSERT_EQ(loaded.PageCount(), store.PageCount());
    EXPECT_TRUE(loaded.Finished());
    // Paper sizes are kept in tenths of a millimetre: 2794 by 2159 is Letter's 279.4 by 215.9 mm,
    // landscape.
    EXPECT_EQ(loaded.PaperWidth, 2794);
    EXPECT_EQ(loaded.PaperLength, 2159);
    EXPECT_EQ(loaded.Title, "Vendas");
    EXPECT_EQ(loaded.Fonts(), store.Fonts());
    for (int p = 0; p < store.PageCount(); ++p) {
        EXPECT_EQ(test::PageTexts(loaded, p), test::PageTexts(store, p));
        ASSERT_EQ(loaded.Page(p).Ops().size(), store.Page(p).Ops().size());
        for (size_t i = 0; i < store.Page(p).Ops().size(); ++i) {
            const TRptDrawOp &a = store.Page(p).Ops()[i], &b = loaded.Page(p).Ops()[i];
            // std::tie compares the geometry, colour and font of each op pairwise as tuples. Texts
            // are checked separately through PageTexts, because an op reaches its text through
            // TextOf.
            EXPECT_EQ(std::tie(a.Kind, a.X, a.Y, a.W, a.H, a.Color, a.Font),
                      std::tie(b.Kind, b.X, b.Y, b.W, b.H, b.Color, b.Font));
        }
    }
}

// A bad file raises with a message and leaves the store as it was.
TEST(SavedReport, TruncatedOrForeignFilesAreRefusedWithoutHarm) {
    TRptPageStore good = Generated(30);
    std::string path = ::testing::TempDir() + "good.nrp";
    SavePageStore(good, path);
    std::string bytes = ReadFile(path);
    std::string bad = ::testing::TempDir() + "bad.nrp";

    // A one-page store of 3 items that every refused load must leave untouched, compared by page
    // count and by page 1 texts.
    TRptPageStore shown = Generated(3);
    int before = shown.PageCount();
    auto texts = test::PageTexts(shown, 0);
    std::vector<std::string> variants = {
        "",
        "%PDF-1.4 not ours",
        bytes.substr(0, 8),
        bytes.substr(0, bytes.size() / 2),
        bytes.substr(0, bytes.size() - 1),
        bytes + "x",
    };
    std::string newer = bytes;
    newer[8] = 9;  // a version we do not know
    variants.push_back(newer);
    std::string hugeCount = bytes;
    hugeCount.replace(51, 4, "\xff\xff\xff\x7f");  // the font count, after the settings and "Vendas"
    variants.push_back(hugeCount);
    std::string damaged = bytes;
    damaged[bytes.size() / 2] ^= 0x20;  // one bit inside a page's drawings
    variants.push_back(damaged);
    // For each variant the load must throw ERptFileError. A result of "(no error)" means the load
    // went through, and an empty message fails too.
    for (size_t i = 0; i < variants.size(); ++i) {
        WriteFile(bad, variants[i]);
        const std::string error = ErrorOf<ERptFileError>([&] { LoadPageStore(shown, bad); });
        EXPECT_NE(error, "(no error)") << "variant " << i << " was accepted";
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(shown.PageCount(), before) << i;
        EXPECT_EQ(test::PageTexts(shown, 0), texts) << i;
    }
    // A path with no file behind it raises the same exception type.
    EXPECT_THROW(LoadPageStore(shown, ::testing::TempDir() + "does-not-exist.nrp"), ERptFileError);
}

TEST(PageStore, StoredPagesAreSmall) {
    // 300 items take 12 pages: 25 on the first, 26 on each of the next ten and 15 on the last. The
    // average below is therefore spread over many pages.
    TRptPageStore store = Generated(300);
    ASSERT_GT(store.PageCount(), 10);
    EXPECT_LT(store.MemoryBytes() / store.PageCount(), 20u * 1024);
}

}  // namespace
}  // namespace nota::test
