// A report of 20,000 detail rows with a group every 50 rows, over an
// in-memory dataset, laid out like the sale report. Prints:
//   - pages generated per second into the page store (goal >= 500),
//   - pages per second written to PDF (goal >= 100),
//   - bytes per stored page (goal < 20 KB),
//   - in the preview window (offscreen), the time until page 1 is on screen
//     as a fraction of the time the whole report takes (goal < 0.1).
// Best of three runs each.
//
//   QT_QPA_PLATFORM=offscreen report_pages_bench [rows]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/locale.h"
#include "db/datasets.h"
#include "report/report.h"
#include "report/window/report_page_view.h"
#include "report/window/report_preview_form.h"

namespace {

using namespace nota;
using Clock = std::chrono::steady_clock;

// Seconds elapsed since the given steady-clock point, as a double.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Rows come in runs of 50 that share codigonota, date and customer: rows 0–49 have codigonota 1,
// date 46000 and "CLIENTE 0", and row 50 starts codigonota 2. qt cycles through 1..7 and preco
// through 2.5..14.5, so line totals vary.
class Items : public TMemoryDataSet {
public:
    explicit Items(int rows) {
        Name = "VendaGrupo";
        FieldDefs().Add("codigonota", TFieldType::ftInteger);
        FieldDefs().Add("data", TFieldType::ftDate);
        FieldDefs().Add("cliente", TFieldType::ftString, 40);
        FieldDefs().Add("produto", TFieldType::ftString, 60);
        FieldDefs().Add("qt", TFieldType::ftFloat);
        FieldDefs().Add("preco", TFieldType::ftFloat);
        std::vector<std::vector<TVariant>> data;
        for (int i = 0; i < rows; ++i)
            data.push_back({TVariant::FromInteger(1 + i / 50), TVariant::FromDateTime(46000 + i / 50),
                            TVariant::FromString("CLIENTE " + std::to_string(i / 50)),
                            TVariant::FromString("PRODUTO DE TESTE NUMERO " + std::to_string(i)),
                            TVariant::FromFloat(1 + i % 7), TVariant::FromFloat(2.5 + i % 13)});
        SetRows(std::move(data));
    }
};

// Builds the band report over items: a landscape letter page, a page header with a title and page
// number, a column header, a group on codigonota with the customer and a footer subtotal, a detail
// band of five fields plus a line total, and a summary grand total.
struct Layout {
    TBandReport report;
    explicit Layout(TDataSet& items) {
        report.DataSet = &items;
        report.Page.PaperSize = TRptPaperSize::Letter;
        report.Page.Orientation = TRptOrientation::Landscape;
        report.Page.SetValues(100, 2159, 100, 2794, 100, 100, 0);
        report.Options = FirstPageHeader | LastPageFooter;
        report.ReportTitle = "Bench";
        TRptBand* header = report.CreateBand(rbPageHeader);
        header->Height = 389.3;
        header->Frame.DrawTop = header->Frame.DrawBottom = true;
        auto* title = header->Add<TRptLabel>();
        title->Caption = "LOJA DE TESTE LTDA";
        title->Font.Size = 12;
        title->Font.Style = fsBold;
        title->Alignment = taCenter;
        title->SetBounds(7.6, 3.8, 2596.7, 52.9);
        auto* page = header->Add<TRptSysData>();
        page->Data = sdPageNumber;
        page->Text = "Pagina : ";
        page->AutoSize = true;
        page->SetBounds(1991.9, 313.7, 340.2, 49.1);
        TRptBand* columns = report.CreateBand(rbColumnHeader);
        columns->Height = 68;
        columns->Frame.DrawBottom = true;
        // Each pair is a caption and its left offset; all three labels share the same top, height
        // and starting width.
        for (auto [text, left] : {std::pair{"Nota", 15.1}, {"Descricao do Produto", 423.3}, {"Quant.", 1840.7}}) {
            auto* l = columns->Add<TRptLabel>();
            l->Caption = text;
            l->AutoSize = true;
            l->SetBounds(left, 3.8, 200, 52.9);
        }
        TRptGroup* group = report.CreateGroup();
        group->Height = 64.3;
        // Items changes codigonota every 50 rows, so with the default 20,000 rows this expression
        // takes 400 distinct values.
        group->Expression = "VendaGrupo.codigonota";
        auto* customer = group->Add<TRptDBText>();
        customer->DataSet = &items;
        customer->DataField = "cliente";
        customer->AutoSize = true;
        customer->SetBounds(642.6, 3.8, 136.1, 52.9);
        TRptBand* footer = report.CreateBand(rbGroupFooter);
        footer->Height = 83.2;
        group->SetFooterBand(footer);
        auto* sub = footer->Add<TRptExpr>();
        sub->Expression = "SUM(VendaGrupo.Qt*VendaGrupo.Preco)";
        // This is set on the group subtotal but not on the summary total at the end, which uses
        // the same SUM expression over the whole report.
        sub->ResetAfterPrint = true;
        sub->Mask = "#,##0.00";
        sub->Alignment = taRightJustify;
        sub->SetBounds(2362.4, 15.1, 215.4, 64.3);
        TRptBand* detail = report.CreateBand(rbDetail);
        detail->Height = 56.7;
        // Each entry in this table adds one detail text; non-numeric fields get an empty mask, and
        // the two quantities get the thousands mask.
        struct {
            const char* field;
            double left, width;
            TAlignment align;
            const char* mask;
        } fields[] = {{"codigonota", 18.9, 109.6, taRightJustify, ""},
                      {"data", 151.2, 245.7, taLeftJustify, ""},
                      {"produto", 423.3, 1273.8, taLeftJustify, ""},
                      {"qt", 1791.6, 189, taRightJustify, "#,##0.00"},
                      {"preco", 2067.5, 189, taRightJustify, "#,##0.00"}};
        for (auto& f : fields) {
            auto* t = detail->Add<TRptDBText>();
            t->DataSet = &items;
            t->DataField = f.field;
            t->Alignment = f.align;
            t->Mask = f.mask;
            t->Font.Size = 9;
            t->SetBounds(f.left, 7.6, f.width, 45.4);
        }
        auto* line = detail->Add<TRptExpr>();
        line->Expression = "VendaGrupo.Preco * VendaGrupo.Qt";
        line->Mask = "#,##0.00";
        line->Alignment = taRightJustify;
        line->SetBounds(2358.6, 0, 234.3, 45.4);
        TRptBand* summary = report.CreateBand(rbSummary);
        summary->Height = 83.2;
        auto* total = summary->Add<TRptExpr>();
        total->Expression = "SUM(VendaGrupo.Qt*VendaGrupo.Preco)";
        total->Mask = "#,##0.00";
        total->Alignment = taRightJustify;
        total->SetBounds(2362.4, 15.1, 215.4, 52.9);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when the variable is unset, so a run on a real display
    // can still be chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetFormatSettings(BrazilianFormatSettings());
    // atoi yields 0 for a non-numeric argument, which gives an empty dataset.
    int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    Items items(rows);
    items.Open();
    Layout layout(items);

    // The times start at 1e9 so that the first run's figures win every min; bestFirst and
    // bestTotal change only together with bestRatio.
    double bestGen = 1e9, bestPdf = 1e9, bestRatio = 1e9, bestFirst = 0, bestTotal = 0;
    int pages = 0;
    size_t bytesPerPage = 0;
    std::string pdf = "/tmp/report_pages_bench.pdf";
    for (int run = 0; run < 3; ++run) {
        // Each run uses a new store, so pages and bytesPerPage hold the last run's figures, and
        // that run's report is the same in every run.
        TRptPageStore store;
        auto t0 = Clock::now();
        layout.report.Generate(store);
        store.Finish();
        bestGen = std::min(bestGen, Seconds(t0));
        pages = store.PageCount();
        // max(1, pages) keeps an empty report from dividing by zero.
        bytesPerPage = store.MemoryBytes() / std::max(1, pages);

        auto t1 = Clock::now();
        // The PDF is written from the store filled above, so this time leaves out generation.
        SaveReportPdf(store, pdf);
        bestPdf = std::min(bestPdf, Seconds(t1));

        // The preview: time until page 1 is on screen against the whole run.
        TReportPreviewForm* form = nullptr;
        double first = -1;
        Clock::time_point start;
        // The factory keeps a pointer to the form the preview creates so the callbacks below can
        // reach it; form stays null until Preview calls the factory.
        layout.report.PreviewHostFactory = [&](TBandReport& r) -> std::unique_ptr<TReportPreviewHost> {
            auto f = std::make_unique<TReportPreviewForm>(&r, nullptr);
            form = f.get();
            return f;
        };
        // If page 2 never starts while the form shows page 1, for example in a one-page report,
        // first stays -1 and this run's ratio is dropped.
        layout.report.OnStartPage = [&](TBandReport& r) {
            // Page 2 starts right after page 1 reached the window.
            if (r.PageNumber() == 2 && form->CurrentPage() == 1) {
                form->PageView()->grab();  // really painted
                first = Seconds(start);
            }
        };
        double total = 0;
        // total is the time from start to this callback and is the denominator of the ratio.
        layout.report.AfterPreview = [&](TBandReport&) {
            total = Seconds(start);
            form->close();
        };
        start = Clock::now();
        layout.report.Preview();
        // Both callbacks capture this run's locals by reference, so they are cleared before those
        // locals go out of scope.
        layout.report.OnStartPage = nullptr;
        layout.report.AfterPreview = nullptr;
        // The ratio is kept from the best run together with its own first and total, so the
        // printed triple matches: for example, 0.2 s of 4 s gives 0.05.
        if (first > 0 && total > 0 && first / total < bestRatio) {
            bestRatio = first / total;
            bestFirst = first;
            bestTotal = total;
        }
    }
    std::printf("rows %d, pages %d\n", rows, pages);
    std::printf("generated into the page store: %8.0f pages/s (%.3f s)   goal >= 500\n", pages / bestGen, bestGen);
    std::printf("written to PDF:                %8.0f pages/s (%.3f s)   goal >= 100\n", pages / bestPdf, bestPdf);
    std::printf("memory per stored page:        %8zu bytes             goal < 20480\n", bytesPerPage);
    std::printf("preview, page 1 on screen:     %8.3f s of %.3f s = %.4f of the whole   goal < 0.1\n", bestFirst,
                bestTotal, bestRatio);
    // The PDF is only for the timing above, so it is removed before exit.
    std::remove(pdf.c_str());
    return 0;
}
