// TRptVendaA4: the A4 reprint of one sale, a landscape Letter report of the
// banded engine with the store's name and address, the sale's items with
// quantity, price and line total, a subtotal per sale and a total. The form
// owns its two datasets on the program's connection; it is made for one
// run and freed when the preview closes. No window code: the caller gives
// the report its preview window (InstallReportWindows) before Preview.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "core/component.h"
#include "core/text.h"
#include "db/datasets.h"
#include "report/report.h"

namespace nota {

class TMyConnection;

// The report's controls, by their design names.
struct TRptVendaA4Controls {
    TRptBand* PageHeader = nullptr;
    TRptBand* ColumnHeader = nullptr;
    TRptGroup* RptGroup1 = nullptr;
    TRptBand* RptBand4 = nullptr;  // the group's footer
    TRptBand* Detail = nullptr;
    TRptBand* Summary = nullptr;
    TRptDBText *RptDBText8, *RptDBText2, *RptDBText10, *RptDBText11, *RptDBText12, *RptDBText13, *RptDBText14;
    TRptLabel *RptLabel1, *RptLabel2, *RptLabel11;
    TRptShape* RptShape1;
    TRptSysData *RptSysData1, *RptSysData2, *RptSysData3;
    TRptLabel *RptLabel3, *RptLabel4, *RptLabel12, *RptLabel6, *RptLabel7, *RptLabel8, *RptLabel9, *RptLabel5,
        *RptLabel10;
    TRptDBText *RptDBText9, *RptDBText1, *RptDBText3, *RptDBText4, *RptDBText7, *RptDBText5, *RptDBText6;
    TRptExpr *RptExpr1, *RptExpr2, *RptExpr3, *RptExpr4, *RptExpr5;
};

// Lays the sale report's design out on `report`, reading the items from
// `vendaGrupo` and the store from `configuracao` (the form passes its
// queries; a test may pass datasets of its own).
TRptVendaA4Controls BuildRptVendaA4Design(TBandReport& report, TDataSet& vendaGrupo, TDataSet& configuracao);

class TRptVendaA4 : public TComponentBase {
public:
    // Creates the form's datasets on `connection` and opens tbConfiguracao.
    explicit TRptVendaA4(TMyConnection& connection, TComponentBase* owner = nullptr);
    ~TRptVendaA4() override;

    TMyQuery VendaGrupo;
    TMyTable tbConfiguracao;
    std::unique_ptr<TBandReport> Report1;  // after the datasets: freed before them
    TRptVendaA4Controls Controls;

    // Closes VendaGrupo, converts the search box text with the locale
    // (raising EConvertError "'%s' is not a valid floating point value",
    // with nothing opened), opens VendaGrupo on that sale number and sets
    // RptLabel1's caption.
    void PrepareRun(std::string_view searchBoxText);
};

// The whole A4 reprint as the main window runs it: the form is created, the
// run prepared from the search box text, the report previewed (the preview
// window given by `installWindows`), and the form freed when the preview
// closes. A conversion error raises before any window opens.
void RunRptVendaA4(TMyConnection& connection, std::string_view searchBoxText,
                   const std::function<void(TBandReport&)>& installWindows);

}  // namespace nota
