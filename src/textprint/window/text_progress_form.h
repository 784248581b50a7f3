// The progress dialog of a print, save or load: the report's title or file
// name, a progress bar, a small animation and Cancel. It is not modal; while
// it is up the application's other windows are disabled, and they come back
// when it is destroyed.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "textprint/text_printer_ui.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace nota {

class IDialogService;

class TTextProgressForm : public QDialog {
    Q_OBJECT
public:
    TTextProgressForm(IDialogService& dialogs, const TProgressRequest& request, QWidget* parent = nullptr);
    ~TTextProgressForm() override;

    void Step();
    // One animation step (the timer's tick): frames 1, 2, 3, 4, 5, 0, 1, ...
    void desenha();

    // Process-wide, as there is one job: set by Cancel after the user
    // confirms, cleared by each operation as it opens the dialog.
    static bool CancelRequested();
    static void ClearCancelRequest();
    // The animation frame shown now, 0..5.
    static int Frame();

    QLabel* NOMEREL;
    QProgressBar* Progresso;
    QPushButton* SpeedButton1;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CancelClick();

    IDialogService& dialogs_;
    QPixmap strip_;
    std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace nota
