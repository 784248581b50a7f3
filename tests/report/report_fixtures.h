// Small datasets and a report shaped like the sale report, for the engine tests.
#pragma once

#include <string>
#include <vector>

#include "db/datasets.h"
#include "report/report.h"

namespace nota::test {

// The sale items: codigonota, data, codigocliente, cliente, produto, qt, preco.
class TSaleItems : public TMemoryDataSet {
public:
    // Fields are declared in the same order in which AddItem fills each row.
    TSaleItems() {
        Name = "VendaGrupo";
        FieldDefs().Add("codigonota", TFieldType::ftInteger);
        FieldDefs().Add("data", TFieldType::ftDate);
        FieldDefs().Add("codigocliente", TFieldType::ftInteger);
        FieldDefs().Add("cliente", TFieldType::ftString, 40);
        FieldDefs().Add("produto", TFieldType::ftString, 60);
        FieldDefs().Add("qt", TFieldType::ftFloat);
        FieldDefs().Add("preco", TFieldType::ftFloat);
    }
    void AddItem(int nota, const std::string& produto, double qt, double preco, int cliente = 7,
                 const std::string& nome = "MARIA DA SILVA") {
        // The values follow the FieldDefs order. The date is the same fixed value for every row.
        rows_.push_back({TVariant::FromInteger(nota), TVariant::FromDateTime(46000), TVariant::FromInteger(cliente),
                         TVariant::FromString(nome), TVariant::FromString(produto), TVariant::FromFloat(qt),
                         TVariant::FromFloat(preco)});
        // After each add the full list so far is handed to the dataset, so it always holds every
        // row added.
        SetRows(rows_);
    }
    // `count` items of sale `nota`: "PRODUTO 01" ..., qt 1, 2, ..., preco 10.
    void AddItems(int nota, int count) {
        // Item i gets qt i and preco 10, so its line total is 10*i. SUM(Qt) over n items is
        // n(n+1)/2, for example 351 for 26.
        for (int i = 1; i <= count; ++i) {
            char name[32];
            // %02d pads to two digits: 5 gives "PRODUTO 05", while 100 and up print with three.
            std::snprintf(name, sizeof name, "PRODUTO %02d", i);
            AddItem(nota, name, i, 10);
        }
    }

private:
    // Every row added so far, kept so that SetRows always receives the whole list.
    std::vector<std::vector<TVariant>> rows_;
};

// The bands of the sale report with its heights (page header 389.3, column
// header 68.0, group header 64.3, group footer 83.2, detail 56.7, summary
// 83.2) on a Letter landscape page with 10 mm margins, and a few controls.
struct TSaleLikeReport {
    TBandReport report;
    TRptBand* pageHeader;
    TRptBand* columnHeader;
    TRptGroup* group;
    TRptBand* groupFooter;
    TRptBand* detail;
    TRptBand* summary;
    TRptExpr* groupTotal;
    TRptExpr* grandTotal;
    TRptSysData* pageNumber;

    explicit TSaleLikeReport(TDataSet& items) {
        report.DataSet = &items;
        report.Page.PaperSize = TRptPaperSize::Letter;
        report.Page.Orientation = TRptOrientation::Landscape;
        report.Page.SetValues(100, 2159, 100, 2794, 100, 100, 0);
        // LastPageFooter keeps a page footer on the last page; the footer test removes it and the
        // footer leaves that page.
        report.Options = FirstPageHeader | LastPageFooter;
        // With this set, an empty dataset still prints a detail and the summary once.
        report.PrintIfEmpty = true;
        report.ReportTitle = "Vendas";
        pageHeader = report.CreateBand(rbPageHeader);
        pageHeader->Height = 389.3;
        columnHeader = report.CreateBand(rbColumnHeader);
        columnHeader->Height = 68.0;
        group = report.CreateGroup();
        group->Height = 64.3;
        // The group breaks whenever codigonota differs from the previous record's.
        group->Expression = "VendaGrupo.codigonota";
        groupFooter = report.CreateBand(rbGroupFooter);
        groupFooter->Height = 83.2;
        // Ties the footer to this group, so it prints at the end of each group.
        group->SetFooterBand(groupFooter);
        detail = report.CreateBand(rbDetail);
        detail->Height = 56.7;
        summary = report.CreateBand(rbSummary);
        summary->Height = 83.2;

        pageNumber = pageHeader->Add<TRptSysData>();
        pageNumber->Data = sdPageNumber;
        pageNumber->Text = Ansi("Página : ");
        pageNumber->SetBounds(1991.9, 313.7, 340.2, 49.1);
        pageNumber->AutoSize = true;

        auto* produto = detail->Add<TRptDBText>();
        produto->DataSet = &items;
        produto->DataField = "produto";
        produto->SetBounds(423.3, 7.6, 1273.8, 45.4);
        auto* line = detail->Add<TRptExpr>();
        // Line total per item, for example 10 * 3 = 30,00 for item 3.
        line->Expression = "VendaGrupo.Preco * VendaGrupo.Qt";
        line->Mask = "#,##0.00";
        line->Alignment = taRightJustify;
        line->SetBounds(2358.6, 0, 234.3, 45.4);

        groupTotal = groupFooter->Add<TRptExpr>();
        groupTotal->Expression = "SUM(VendaGrupo.Qt)";
        // ResetAfterPrint restarts the sum once the footer prints, so each footer totals only its
        // own group. grandTotal lacks it and accumulates every record.
        groupTotal->ResetAfterPrint = true;
        groupTotal->Mask = "#,##0.00";
        groupTotal->Alignment = taRightJustify;
        groupTotal->SetBounds(1791.6, 15.1, 189.0, 64.3);

        grandTotal = summary->Add<TRptExpr>();
        grandTotal->Expression = "SUM(VendaGrupo.Qt)";
        grandTotal->Mask = "#,##0.00";
        grandTotal->Alignment = taRightJustify;
        grandTotal->SetBounds(1791.6, 11.3, 189.0, 64.3);
    }
};

// A band as the trace names it.
inline std::string BandName(const TRptBand& b) {
    // Short names used in the expected traces; any other band type shows as "?".
    switch (b.BandType) {
        case rbPageHeader: return "PH";
        case rbColumnHeader: return "CH";
        case rbGroupHeader: return "GH";
        case rbGroupFooter: return "GF";
        case rbDetail: return "D";
        case rbSummary: return "S";
        case rbTitle: return "T";
        case rbPageFooter: return "PF";
        default: return "?";
    }
}

// One printed band: its 1-based page, its trace name and its top in paper units, tenths of a
// millimetre.
struct TTraceEvent {
    int page;
    std::string band;
    int top;
    // The defaulted comparison checks all three fields, which EXPECT_EQ relies on for vectors of
    // events.
    bool operator==(const TTraceEvent&) const = default;
};

inline std::vector<TTraceEvent> Trace(TBandReport& report, TRptPageStore& store) {
    std::vector<TTraceEvent> out;
    report.OnBandPrinted = [&out](int page, const TRptBand& band, int top) {
        out.push_back({page, BandName(band), top});
    };
    report.Generate(store);
    store.Finish();
    // The hook captured out by reference, so it is cleared before returning; otherwise a later
    // Generate would write into this function's destroyed vector.
    report.OnBandPrinted = nullptr;
    return out;
}

// Every text drawn on a page, in the order drawn.
inline std::vector<std::string> PageTexts(const TRptPageStore& store, int page) {
    std::vector<std::string> out;
    // Only text ops are kept, and page is a zero-based index: 0 is page 1.
    for (const TRptDrawOp& op : store.Page(page).Ops())
        if (op.Kind == TRptOpKind::Text) out.push_back(Cp1252ToUtf8(store.Page(page).TextOf(op)));
    return out;
}

}  // namespace nota::test
