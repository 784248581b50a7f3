#include "ui/qt_dialog_service.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/qt_text.h"

namespace nota {
namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return QMessageBox::Warning;
        case TMsgDlgType::mtError: return QMessageBox::Critical;
        case TMsgDlgType::mtInformation: return QMessageBox::Information;
        case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    TModalResult result;
};
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOK},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

}  // namespace

TModalResult TQtDialogService::ShowMessage(const TMessageRequest& request) {
    QMessageBox box(IconOf(request.Type), ToQString(request.Caption), ToQString(request.Text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (const ButtonMap& b : kButtons) {
        if (!(request.Buttons & b.button)) continue;
        box.addButton(b.qt);
        if (b.result == request.DefaultButton) box.setDefaultButton(b.qt);
    }
    // Escape or the title bar's close button: Cancel, else No, as the
    // platform's own message boxes answer.
    if (request.Buttons & mbCancel) box.setEscapeButton(QMessageBox::Cancel);
    else if (request.Buttons & mbNo) box.setEscapeButton(QMessageBox::No);
    else if (request.Buttons & mbOK) box.setEscapeButton(QMessageBox::Ok);
    const int pressed = box.exec();
    for (const ButtonMap& b : kButtons)
        if (pressed == b.qt) return b.result;
    return (request.Buttons & mbCancel) ? mrCancel : (request.Buttons & mbNo) ? mrNo : mrOK;
}

}  // namespace nota
