/*
 * Builds the A4 sale report in code and runs it. Small helpers create each kind of control with
 * the design's shared settings. BuildRptVendaA4Design lays out the bands and returns a pointer to
 * every control it makes. TRptVendaA4 owns the two datasets the design reads. A run goes
 * constructor (store table opened), then PrepareRun (item query opened on one sale number), then
 * Preview, and the report's BeforePrint and AfterPreview hooks reopen and close the store table
 * around each rendering. RunRptVendaA4 chains these steps on a local form.
 */
#include "app/rpt_venda_a4.h"

#include "app/dataset_fields.h"
#include "app/printable_text.h"
#include "app/schema_fields.h"
#include "core/numfmt.h"
#include "db/db.h"

namespace nota {

namespace {

// Style 0 is the plain face; bold is the only style these helpers ever set.
TRptFont Arial(double size, bool bold) {
    TRptFont f;
    f.Name = "Arial";
    f.Size = size;
    f.Style = bold ? fsBold : 0;
    return f;
}

TRptFont TahomaBold11() {
    TRptFont f;
    f.Name = "Tahoma";
    f.Size = 11;
    f.Style = fsBold;
    return f;
}

// Every text control of the design: word wrap, an opaque white background,
// placed in its own box.
template <class C>
C* Text(TRptBand* band, double left, double top, double width, double height, const TRptFont& font, TAlignment align,
        bool autoSize, bool stretch = false) {
    // Adds the control to the band and gives it the settings every text control of the design
    // shares: word wrap, an opaque white fill, and AlignToBand off, so only its own bounds place
    // it. Callers choose just the box, font, alignment, auto-size and stretch.
    C* c = band->Add<C>();
    c->SetBounds(left, top, width, height);
    c->Font = font;
    c->Alignment = align;
    c->AutoSize = autoSize;
    c->AutoStretch = stretch;
    c->WordWrap = true;
    c->Transparent = false;
    c->Color = clWhite;
    c->AlignToBand = false;
    return c;
}

TRptDBText* Field(TRptBand* band, TDataSet& ds, const char* field, double left, double top, double width, double height,
                  const TRptFont& font, TAlignment align, bool autoSize, bool stretch = false, const char* mask = "") {
    // A data-bound text on one field of `ds`. Only Qt and Preco pass a mask ("#,##0.00"); every
    // other field passes the empty default.
    auto* c = Text<TRptDBText>(band, left, top, width, height, font, align, autoSize, stretch);
    c->DataSet = &ds;
    c->DataField = field;
    c->Mask = mask;
    // Stored text is printed as text: its control bytes go.
    c->OnPrint = [](TRptCustomLabel&, AnsiString& text) { text = PrintableText(text); };
    return c;
}

TRptLabel* Label(TRptBand* band, std::string_view utf8, double left, double top, double width, double height,
                 const TRptFont& font) {
    // Captions are written as UTF-8 here and converted with Ansi before they reach the control;
    // every label is left-justified and auto-sized.
    auto* c = Text<TRptLabel>(band, left, top, width, height, font, taLeftJustify, true);
    c->Caption = Ansi(utf8);
    return c;
}

TRptExpr* Expr(TRptBand* band, const char* expression, bool reset, double left, double top, double width, double height,
               const TRptFont& font, bool stretch) {
    // Every calculated value shares right justification, a fixed-size box and the two-decimal
    // mask. ResetAfterPrint is chosen per use: the line total passes false, the group footer's
    // sums pass true.
    auto* c = Text<TRptExpr>(band, left, top, width, height, font, taRightJustify, false, stretch);
    c->Expression = expression;
    c->ResetAfterPrint = reset;
    c->Mask = "#,##0.00";
    return c;
}

TRptSysData* Sys(TRptBand* band, TRptSysDataType data, std::string_view utf8, double left, double top, double width,
                 double height, const TRptFont& font) {
    // Text is the prefix printed before the system value, as "Página : " before the page number.
    auto* c = Text<TRptSysData>(band, left, top, width, height, font, taLeftJustify, true);
    c->Data = data;
    c->Text = Ansi(utf8);
    return c;
}

}  // namespace

TRptVendaA4Controls BuildRptVendaA4Design(TBandReport& r, TDataSet& venda, TDataSet& config) {
    TRptVendaA4Controls c;
    // DataSet is the dataset the detail band walks; DataSets lists both sources the design's
    // controls read.
    r.DataSet = &venda;
    r.DataSets = {&venda, &config};
    r.Page.PaperSize = TRptPaperSize::Letter;
    r.Page.Orientation = TRptOrientation::Landscape;
    r.Page.SetValues(100, 2159, 100, 2794, 100, 100, 0);
    r.Page.Columns = 1;
    r.Options = FirstPageHeader | LastPageFooter;
    r.PrintIfEmpty = true;
    r.Font = Arial(10, false);
    r.Zoom = 70;
    r.PreviewInitialState = wsMaximized;
    r.PrevInitialZoom = pzZoomToWidth;
    r.PrinterSettings = TRptPrinterSettings();
    r.PrinterSettings.Copies = 1;

    const TRptFont arial12b = Arial(12, true), arial10 = Arial(10, false), arial9 = Arial(9, false);
    const TRptFont tahoma = TahomaBold11();

    // Page header: the store, the date and time, the title and the page number.
    c.PageHeader = r.CreateBand(rbPageHeader);
    c.PageHeader->Height = 389.3;
    c.PageHeader->Frame.DrawTop = c.PageHeader->Frame.DrawBottom = true;
    TRptBand* ph = c.PageHeader;
    // The store's name spans the page width, centred. The address parts below sit in separate
    // boxes on one row (top 64.3 and top 155.0), each centred in its own box.
    c.RptDBText8 = Field(ph, config, "Nome", 7.6, 3.8, 2596.7, 52.9, arial12b, taCenter, false);
    c.RptLabel2 = Label(ph, "End./Numero/Bai.: ", 0, 71.8, 294.8, 45.4, arial10);
    c.RptDBText2 = Field(ph, config, "Endereco", 306.2, 64.3, 1118.8, 52.9, arial12b, taCenter, false);
    c.RptDBText10 = Field(ph, config, "Numero", 1447.6, 64.3, 147.4, 52.9, arial12b, taCenter, false);
    c.RptDBText11 = Field(ph, config, "Bairro", 1606.4, 64.3, 956.3, 52.9, arial12b, taCenter, false);
    c.RptLabel11 = Label(ph, "Cid./Estado/Cep.: ", 0, 158.8, 287.3, 45.4, arial10);
    c.RptDBText12 = Field(ph, config, "Cidade", 306.2, 155.0, 1236.0, 52.9, arial12b, taCenter, false);
    c.RptDBText13 = Field(ph, config, "Estado", 1545.9, 155.0, 147.4, 52.9, arial12b, taCenter, false);
    c.RptDBText14 = Field(ph, config, "Cep", 1704.7, 155.0, 506.5, 52.9, arial12b, taCenter, false);
    c.RptShape1 = ph->Add<TRptShape>();
    c.RptShape1->Shape = shRectangle;
    // A 3.8-high rectangle serves as the rule under the address, running from 0 to 2589.1; that
    // right end is where the date box below is anchored.
    c.RptShape1->SetBounds(0, 215.4, 2589.1, 3.8);
    c.RptShape1->Pen.Width = 3;
    // Anchored at the rule's right end and growing to the left: the date and
    // time are wider than their box, and growing to the right took them past
    // the rule into the margin.
    c.RptSysData1 = Sys(ph, sdDateTime, "Data/Hora : ", 2589.1 - 468.7, 238.1, 468.7, 52.9, arial12b);
    c.RptSysData1->Alignment = taRightJustify;
    // The period with placeholder dates is only the design's caption; PrepareRun replaces it
    // before every run.
    c.RptLabel1 = Label(ph, "Relatorio de Produtos Vendidos no Periodo 00/00/0000  a  00/00/0000", 7.6, 313.7, 1379.6,
                        52.9, arial12b);
    c.RptSysData3 = Sys(ph, sdPageNumber, "Página : ", 1991.9, 313.7, 340.2, 49.1, tahoma);

    // Column header.
    c.ColumnHeader = r.CreateBand(rbColumnHeader);
    c.ColumnHeader->Height = 68.0;
    c.ColumnHeader->Frame.DrawBottom = true;
    TRptBand* ch = c.ColumnHeader;
    // Each caption sits over its detail field below: Nota at 15.1 over codigonota at 18.9,
    // Dt.Emissão over Data at 151.2, and the product heading over produto at 423.3.
    c.RptLabel3 = Label(ch, "Nota", 15.1, 3.8, 100, 52.9, tahoma);
    c.RptLabel4 = Label(ch, "Dt.Emissão", 151.2, 3.8, 200, 52.9, tahoma);
    c.RptLabel12 = Label(ch, "Descrição do Produto", 423.3, 3.8, 400, 52.9, tahoma);
    c.RptLabel6 = Label(ch, "Quant.", 1840.7, 3.8, 120, 52.9, tahoma);
    c.RptLabel7 = Label(ch, "P.Venda", 2094.0, 3.8, 140, 52.9, tahoma);
    c.RptLabel8 = Label(ch, "T.Venda R$", 2358.6, 3.8, 200, 52.9, tahoma);

    // One group per sale, its footer with the sale's subtotals.
    c.RptGroup1 = r.CreateGroup();
    c.RptGroup1->Master = &r;
    // The group breaks on codigonota. VendaGrupo selects the items of one sale number, so a run
    // has at most one group header and footer.
    c.RptGroup1->Expression = "VendaGrupo.codigonota";
    c.RptGroup1->ReprintOnNewPage = false;
    c.RptGroup1->Height = 64.3;
    c.RptGroup1->Frame.DrawTop = true;
    TRptBand* gh = c.RptGroup1;
    c.RptLabel9 = Label(gh, "Nome do Cliente => ", 30.2, 3.8, 412.0, 52.9, tahoma);
    // The group header shows the client code and name columns that VendaGrupo selects with each
    // item row.
    c.RptDBText9 = Field(gh, venda, "codigocliente", 464.9, 3.8, 155.0, 52.9, tahoma, taLeftJustify, false, true);
    c.RptDBText1 = Field(gh, venda, "cliente", 642.6, 3.8, 136.1, 52.9, tahoma, taLeftJustify, true);

    c.Detail = r.CreateBand(rbDetail);
    c.Detail->Height = 56.7;
    TRptBand* d = c.Detail;
    c.RptDBText3 = Field(d, venda, "codigonota", 18.9, 7.6, 109.6, 45.4, arial9, taRightJustify, false, true);
    c.RptDBText4 = Field(d, venda, "Data", 151.2, 7.6, 245.7, 45.4, arial9, taLeftJustify, false, true);
    c.RptDBText7 = Field(d, venda, "produto", 423.3, 7.6, 1273.8, 45.4, arial9, taLeftJustify, false, true);
    // Only codigonota, Data and produto pass stretch true in this band; Qt and Preco keep their
    // fixed height.
    c.RptDBText5 = Field(d, venda, "Qt", 1791.6, 7.6, 189.0, 45.4, arial9, taRightJustify, false, false, "#,##0.00");
    c.RptDBText6 = Field(d, venda, "Preco", 2067.5, 7.6, 189.0, 45.4, arial9, taRightJustify, false, false, "#,##0.00");
    // The line total is the engine's product of the row's Preco and Qt, not a stored field; it is
    // not an aggregate, so reset is false.
    c.RptExpr1 = Expr(d, "VendaGrupo.Preco * VendaGrupo.Qt", false, 2358.6, 0, 234.3, 45.4, arial10, false);

    c.RptBand4 = r.CreateBand(rbGroupFooter);
    c.RptBand4->Height = 83.2;
    c.RptBand4->Frame.DrawTop = true;
    // The footer is created as a plain band and only then tied to the group as its footer.
    c.RptGroup1->SetFooterBand(c.RptBand4);
    TRptBand* gf = c.RptBand4;
    c.RptLabel5 = Label(gf, "SubTotal => ", 30.2, 15.1, 260.8, 56.7, tahoma);
    // Both subtotals pass reset true, so a following group would start again from zero.
    c.RptExpr4 = Expr(gf, "SUM(VendaGrupo.Qt)", true, 1791.6, 15.1, 189.0, 64.3, tahoma, true);
    c.RptExpr2 = Expr(gf, "SUM(VendaGrupo.Qt*VendaGrupo.Preco)", true, 2362.4, 15.1, 215.4, 64.3, tahoma, true);

    c.Summary = r.CreateBand(rbSummary);
    c.Summary->Height = 83.2;
    c.Summary->Frame.DrawTop = true;
    TRptBand* s = c.Summary;
    // sdDetailCount prints the number of detail rows after the prefix.
    c.RptSysData2 = Sys(s, sdDetailCount, "Qtd.Itens Listados => ", 30.2, 15.1, 729.5, 52.9, tahoma);
    c.RptLabel10 = Label(s, "Total R$ => ", 786.2, 15.1, 238.1, 52.9, arial12b);
    c.RptExpr5 = Expr(s, "SUM(VendaGrupo.Qt)", true, 1791.6, 11.3, 189.0, 64.3, tahoma, true);
    c.RptExpr3 = Expr(s, "SUM(VendaGrupo.Qt*VendaGrupo.Preco)", false, 2362.4, 15.1, 215.4, 52.9, tahoma, true);
    return c;
}

TRptVendaA4::TRptVendaA4(TMyConnection& connection, TComponentBase* owner)
    : TComponentBase(owner),
      Report1(std::make_unique<TBandReport>()) {
    // The query takes one sale number through :Mcodigonota, which PrepareRun sets, and returns
    // that sale's items ordered by product.
    Name = "RptVendaA4";
    Report1->Name = "Report1";
    VendaGrupo.Name = "VendaGrupo";
    VendaGrupo.SetConnection(&connection);
    VendaGrupo.SQL().Add("select codigonota,data,codigocliente,cliente,codigoproduto,produto,qt,preco from itenssaida");
    VendaGrupo.SQL().Add("Where (codigonota=:Mcodigonota)");
    VendaGrupo.SQL().Add("order By produto");
    DeclareFields(VendaGrupo, schema::kVendaGrupo);
    tbConfiguracao.Name = "tbConfiguracao";
    tbConfiguracao.SetConnection(&connection);
    tbConfiguracao.SetTableName("configuracao");
    DeclareFields(tbConfiguracao, schema::kRptTbConfiguracao);
    // The design is built before any dataset opens. Only the store table opens in the constructor;
    // VendaGrupo stays closed until PrepareRun.
    Controls = BuildRptVendaA4Design(*Report1, VendaGrupo, tbConfiguracao);
    // The preview closes the store's table once the pages are made; printing
    // from the preview makes them again, so it opens the table again first
    // (or the printed header would come out without the store's name).
    Report1->AfterPreview = [this](TBandReport&) { tbConfiguracao.Close(); };
    Report1->BeforePrint = [this](TBandReport&, bool&) {
        if (!tbConfiguracao.Active()) tbConfiguracao.Open();
    };
    tbConfiguracao.Open();
}

// The report's controls point at the datasets: declared after them, it goes
// first, then the datasets close as they go (tbConfiguracao, VendaGrupo).
TRptVendaA4::~TRptVendaA4() = default;

void TRptVendaA4::PrepareRun(std::string_view searchBoxText) {
    // The query is closed first so its parameter can change. For example, the text "1234" sets
    // Mcodigonota to 1234. If StrToFloat throws, the query stays closed and the caption keeps its
    // design text.
    VendaGrupo.Close();
    double number = StrToFloat(searchBoxText);  // the text as typed, in the user's locale
    VendaGrupo.ParamByName("Mcodigonota").SetAsFloat(number);
    VendaGrupo.Open();
    // Replaces the design's period title, whose dates are placeholders.
    Controls.RptLabel1->Caption = Ansi("Relatório de Produtos : ");
}

void RunRptVendaA4(TMyConnection& connection, std::string_view searchBoxText,
                   const std::function<void(TBandReport&)>& installWindows) {
    // The form is a local, so its report and datasets are destroyed when this function returns
    // after Preview. An exception from PrepareRun frees them as well.
    TRptVendaA4 form(connection);
    form.PrepareRun(searchBoxText);
    // An empty installWindows is skipped, and Preview is then called on the report as it is.
    if (installWindows) installWindows(*form.Report1);
    form.Report1->Preview();
}

}  // namespace nota
