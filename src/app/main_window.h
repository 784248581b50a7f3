// The main window TCancelamentoNota: the search bar, the three grids (sales
// found, installments, items), the process log and the bottom bar with the
// action buttons and the blinking status text. The window only wires
// controls to the sale operations (sale_lookup.h, sale_cancellation.h,
// sale_deletion.h, receipt_roll.h), which run on TSaleDatasets without a
// display.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "app/status_line.h"
#include "core/text.h"
#include "mail/mail.h"
#include "textprint/text_printer.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QKeyEvent;

namespace nota {

class TAppContext;
class TDM;
class TDBGrid;
class TFocusRing;
class TNoticeProgress;
class TSingleInstance;

// The datasets the window shows. A base ahead of QWidget, so they are made
// before the window's controls and outlive them: the grids let go of their
// data sources while the datasets are still whole.
struct TCancelamentoNotaData {
    explicit TCancelamentoNotaData(TDM& dm) : Data(dm) {}
    TSaleDatasets Data;
};

class TCancelamentoNota : public TCancelamentoNotaData, public QWidget {
public:
    static constexpr int kClientWidth = 864;
    static constexpr int kClientHeight = 623;

    // `app`: the operator, the settings and the dialogs; `dm` the data
    // module made on the same context. `guard` may be null (tests).
    TCancelamentoNota(TAppContext& app, TDM& dm, TSingleInstance* guard, QWidget* parent = nullptr);
    ~TCancelamentoNota() override;

    TAppContext& App;
    TDM& DM;
    TMailSender MailSender1;
    TTextPrinter TextPrinter1;
    TProcessLog Log;  // mmoProcesso and the daily log file
    QTimer Timer1;
    TStatusLine Status;  // what Label4 says, and whether it blinks

    QFrame* GroupBox1;
    QLabel* Label1;
    QLineEdit* edtLocalizar;
    QToolButton* BitBtn3;  // "Nº da Nota"
    QToolButton* BitBtn4;  // "Nome do Cliente"
    TDBGrid* DBGrid1;
    QLabel* lblQtdVendas;  // how many sales the list holds
    QLabel* Label2;
    TDBGrid* DBGrid2;
    QLabel* Label3;
    TDBGrid* DBGrid3;
    QPlainTextEdit* mmoProcesso;
    QFrame* Panel1;
    QPushButton* BitBtn5;   // "&Cancela Venda"
    QPushButton* BitBtn6;   // "&Imprimir Venda"
    QPushButton* BitBtn2;   // "Cancelar"
    QLabel* Label4;         // status text
    TFocusRing* FocusRing;  // around the control that has the keyboard

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateGrids();
    void SetTabOrder();
    void FormCreate();

    void BitBtn3Click();
    void BitBtn4Click();
    void edtLocalizarEnter();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn5Click();
    void Timer1Timer();
    void DBGrid1RowChanged();
    void DBGridKeyDown(TDBGrid& grid, QKeyEvent& key, bool& handled);
    void DeleteSaleRow();
    // The buttons and the sale count as the datasets stand: both actions
    // exactly when the sale list stands on the loaded sale.
    void ShowSaleState();
    // Label4 as Status says.
    void ShowStatus();

    bool centred_ = false;
    QTimer saleStateLater_;
    // The text print windows of TextPrinter1 (preview, setup, progress).
    std::unique_ptr<ITextPrinterUi> textUi_;
    // What TextPrinter1 draws on when the operator picks the "Gráfico" model.
    std::unique_ptr<IGraphicsPrinter> graphics_;
    // Shown while a deletion's notice is delivered in this thread.
    std::unique_ptr<TNoticeProgress> noticeProgress_;
    // What the window does when the grids move: the receiver of those
    // connections. Last, so they end before any other member goes; the grids
    // (freed later, with the window's children) then let go of their data
    // sources without calling back into a window that is half gone.
    QObject gridEvents_;
};

}  // namespace nota
