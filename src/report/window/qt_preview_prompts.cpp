/*
 * Implements the preview's prompt interface with the standard Qt dialogs and hands out one shared
 * instance. Each method converts its UTF-8 texts through Q, shows a modal dialog, and reports a
 * cancel as false or as an empty path.
 */
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "report/window/preview_prompts.h"

namespace nota {

namespace {

// Converts from UTF-8 using the explicit length.
QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

class QtPrompts : public TReportPreviewPrompts {
public:
    bool InputQuery(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& value) override {
        bool ok = false;
        QString text = QInputDialog::getText(parent, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
        // On cancel, value keeps what the caller passed in.
        if (ok) value = text.toStdString();
        return ok;
    }
    std::string SaveFileName(QWidget* parent, const std::string& caption, const std::string& filter) override {
        // toStdString gives UTF-8; the dialog returns an empty name when cancelled.
        return QFileDialog::getSaveFileName(parent, Q(caption), QString(), Q(filter)).toStdString();
    }
    std::string OpenFileName(QWidget* parent, const std::string& caption, const std::string& filter) override {
        return QFileDialog::getOpenFileName(parent, Q(caption), QString(), Q(filter)).toStdString();
    }
    bool SetupPrinter(QWidget* parent, QPrinter& printer, bool printing) override {
        if (printing) {
            QPrintDialog dialog(&printer, parent);
            // The page-range choice is offered only when printing, not for page setup.
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
            return dialog.exec() == QDialog::Accepted;
        }
        QPageSetupDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    void ShowError(QWidget* parent, const std::string& message) override {
        QMessageBox::warning(parent, QStringLiteral("Atenção"), Q(message));
    }
};

}  // namespace

TReportPreviewPrompts& QtReportPreviewPrompts() {
    // Created on the first call and kept until the program exits.
    static QtPrompts prompts;
    return prompts;
}

}  // namespace nota
