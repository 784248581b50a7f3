/*
 * Qt standard dialogs under one shared caption: messages, an Abort/Retry question, a Yes/No
 * confirmation, a text prompt and file choosers. A user's cancel comes back as false or nullopt.
 * The file choosers turn each "Name (*.EXT)" filter into one that also matches the lower-case
 * extension.
 */
#include "textprint/window/text_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace nota {

namespace {

const QString kCaption = QString::fromUtf8("Aten\xc3\xa7\xc3\xa3o");

// The file dialogs' filters are written "Name (*.EXT)"; on Linux names are
// case-sensitive, so each pattern matches both cases.
QString QtFilter(const QString& filter) {
    // Example: "Relatorio (*.REL)" becomes "Relatorio (*.REL *.rel)". A filter without a closing
    // parenthesis after an opening one is returned unchanged.
    int open = filter.indexOf('(');
    int close = filter.lastIndexOf(')');
    if (open < 0 || close < open) return filter;
    QString pattern = filter.mid(open + 1, close - open - 1);
    return filter.left(open + 1) + pattern + " " + pattern.toLower() + ")";
}

}  // namespace

void TQtTextDialogs::Message(QWidget* parent, const QString& text, TMessageKind kind) {
    QMessageBox::Icon icon = kind == TMessageKind::Information ? QMessageBox::Information
                             : kind == TMessageKind::Warning   ? QMessageBox::Warning
                                                               : QMessageBox::Critical;
    // Line breaks given as "\r", which the engine's messages use, become "\n" for the box.
    QMessageBox box(icon, kCaption, QString(text).replace("\r", "\n"), QMessageBox::Ok, parent);
    box.exec();
}

bool TQtTextDialogs::AskRetry(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, kCaption, text, QMessageBox::Abort | QMessageBox::Retry, parent);
    box.setDefaultButton(QMessageBox::Retry);
    return box.exec() == QMessageBox::Retry;
}

bool TQtTextDialogs::Confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kCaption, text, QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default button, so pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> TQtTextDialogs::AskText(QWidget* parent, const QString& title, const QString& prompt,
                                               const QString& initial) {
    bool ok = false;
    QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // Only a cancel gives nullopt; an empty text confirmed with OK is returned as it is.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<ITextDialogs::SaveChoice> TQtTextDialogs::SaveFile(QWidget* parent, const QString& title,
                                                                 const QStringList& filters,
                                                                 const QString& initialName) {
    QStringList qtFilters;
    for (const QString& f : filters) qtFilters << QtFilter(f);
    QString selected = qtFilters.value(0);
    // The chooser starts in the home folder with initialName and the first filter selected.
    QString file = QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(initialName),
                                                qtFilters.join(";;"), &selected);
    if (file.isEmpty()) return std::nullopt;
    // The filter number is 1-based; a selected filter not found in the list gives indexOf -1, so
    // 0.
    return SaveChoice{file, static_cast<int>(qtFilters.indexOf(selected)) + 1};
}

std::optional<QString> TQtTextDialogs::OpenFile(QWidget* parent, const QString& title, const QStringList& filters) {
    QStringList qtFilters;
    for (const QString& f : filters) qtFilters << QtFilter(f);
    // Starts in the home folder; an empty result means the user cancelled.
    QString file = QFileDialog::getOpenFileName(parent, title, QDir::homePath(), qtFilters.join(";;"));
    if (file.isEmpty()) return std::nullopt;
    return file;
}

}  // namespace nota
