// The setup dialog: the spooler's printer, the printer model, the page range,
// copies and preview. It hands back what the user chose; the engine applies
// it (TTextPrinter::Setup).
#pragma once

#include <QDialog>

#include "textprint/text_printer_ui.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace nota {

class IDialogService;

class TTextSetupForm : public QDialog {
    Q_OBJECT
public:
    TTextSetupForm(IDialogService& dialogs, const TSetupRequest& request, QWidget* parent = nullptr);

    // What the controls hold now (read after OK).
    TSetupChoice Choice() const;

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLabel* Image1;
    QFrame *Bevel1, *Bevel2, *Panel1;
    QComboBox* IMPRESSORAS;
    QComboBox* MODELOS;
    QLineEdit* COPIAS;
    QToolButton *UpDown1Up, *UpDown1Down;
    QCheckBox* PREVIEW;
    QGroupBox* SELPAG;
    QRadioButton *SELPAG0, *SELPAG1;
    QLineEdit *PAGINI, *PAGFIM;
    QPushButton *CANCELAR, *OK;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EscolhaImpressora();
    void SelPagClick();
    void PagIniExit();
    void Step(int delta);

    IDialogService& dialogs_;
    bool shown_ = false;
};

}  // namespace nota
