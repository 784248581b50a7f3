/*
 * Maps the program's dialog requests onto Qt's modal dialogs, each parented to the active window.
 * Message boxes take their icon, buttons and default from the request, and the pressed button is
 * mapped back to a modal result through one shared table. Captions, texts and file filters are
 * converted from Windows-1252 on the way in. The file dialogs return nothing when the user
 * cancels, and the save dialog also reports the chosen filter, counted from one.
 */
#include "ui/qt_dialog_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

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
    // A value outside the four listed types gets a box with no icon.
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    TModalResult result;
};
// Read both ways: requested button flags become Qt buttons, and the pressed Qt button becomes a
// result. Buttons are added in this table's order.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOK},          {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
};

// A message's line breaks as the engines write them: "\r\n" or a lone "\r"
// (the saved-file errors put "\r\r" between two lines) is one line break.
QString MessageText(const AnsiString& text) {
    // "\r\n" must be replaced first, or it would turn into two breaks. "A\r\nB" becomes "A\nB",
    // and "A\r\rB" becomes "A\n\nB".
    return ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
}

// Filters are written "Name (*.EXT)"; on Linux names are case-sensitive, so
// each pattern matches the other case too.
QString QtFilter(const AnsiString& filter) {
    const QString f = ToQString(filter);
    const qsizetype open = f.indexOf('(');
    const qsizetype close = f.lastIndexOf(')');
    // A filter with no bracketed pattern is passed on as written.
    if (open < 0 || close < open) return f;
    const QString pattern = f.mid(open + 1, close - open - 1);
    // "Texto (*.TXT)" becomes "Texto (*.TXT *.txt)". A mixed-case pattern is not all lower case,
    // so it gets its lower-case copy.
    const QString other = pattern == pattern.toLower() ? pattern.toUpper() : pattern.toLower();
    return f.left(open + 1) + pattern + " " + other + ")";
}

QStringList QtFilters(const std::vector<AnsiString>& filters) {
    QStringList out;
    for (const AnsiString& f : filters) out << QtFilter(f);
    return out;
}

QString Path(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

TModalResult TQtDialogService::ShowMessage(const TMessageRequest& request) {
    QMessageBox box(IconOf(request.Type), ToQString(request.Caption), MessageText(request.Text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (const ButtonMap& b : kButtons) {
        if (!(request.Buttons & b.button)) continue;
        box.addButton(b.qt);
        // The default is set only when the request's default result belongs to a requested button.
        if (b.result == request.DefaultButton) box.setDefaultButton(b.qt);
    }
    // Escape or the title bar's close button: Cancel, else No, else Abort,
    // as the platform's own message boxes answer.
    if (request.Buttons & mbCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.Buttons & mbNo)
        box.setEscapeButton(QMessageBox::No);
    else if (request.Buttons & mbAbort)
        box.setEscapeButton(QMessageBox::Abort);
    else if (request.Buttons & mbOK)
        box.setEscapeButton(QMessageBox::Ok);
    const int pressed = box.exec();
    // Qt returns the pressed standard button's value, and the table turns it back into a modal
    // result.
    for (const ButtonMap& b : kButtons)
        if (pressed == b.qt) return b.result;
    // A value matching no table entry gets the same choice as the escape button, with OK last.
    return (request.Buttons & mbCancel)  ? mrCancel
           : (request.Buttons & mbNo)    ? mrNo
           : (request.Buttons & mbAbort) ? mrAbort
                                         : mrOK;
}

bool TQtDialogService::InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), ToQString(caption), ToQString(prompt),
                                               QLineEdit::Normal, ToQString(value), &ok);
    if (ok) value = FromQString(text);
    return ok;
}

std::optional<TFileChoice> TQtDialogService::SaveFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                                      const std::string& initialPath) {
    const QStringList qtFilters = QtFilters(filters);
    // The first filter starts selected.
    QString selected = qtFilters.value(0);
    const QString file = QFileDialog::getSaveFileName(QApplication::activeWindow(), ToQString(caption),
                                                      Path(initialPath), qtFilters.join(";;"), &selected);
    if (file.isEmpty()) return std::nullopt;
    // One-based filter index; a selected filter not found in the list gives 0. The path is
    // returned as UTF-8, not Windows-1252.
    return TFileChoice{file.toStdString(), static_cast<int>(qtFilters.indexOf(selected)) + 1};
}

std::optional<std::string> TQtDialogService::OpenFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                                      const std::string& initialPath) {
    const QString file = QFileDialog::getOpenFileName(QApplication::activeWindow(), ToQString(caption),
                                                      Path(initialPath), QtFilters(filters).join(";;"));
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

bool TQtDialogService::SetupPrinter(QPrinter& printer, bool printing) {
    // Printing shows the print dialog with a page range option, otherwise the page setup dialog;
    // either way true only when accepted.
    if (printing) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    }
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace nota
