// Every modal question the text print windows ask, as one small interface:
// message boxes, Abort/Retry, Yes/No, the page prompt and the file dialogs.
// The Qt implementation shows real ones; tests (and later the application's
// dialog service) answer them instead.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "textprint/text_printer_ui.h"
#include "ui/qt_text.h"

class QWidget;

namespace nota {

class ITextDialogs {
public:
    virtual ~ITextDialogs() = default;
    // A message box captioned "Atenção".
    virtual void Message(QWidget* parent, const QString& text, TMessageKind kind) = 0;
    // Abort / Retry: true for Retry.
    virtual bool AskRetry(QWidget* parent, const QString& text) = 0;
    // Yes / No with No the default: true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // A one-line prompt; nullopt when cancelled.
    virtual std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt,
                                           const QString& initial) = 0;
    struct SaveChoice {
        QString file;
        int filterIndex = 1;   // 1-based, as the filters were given
    };
    virtual std::optional<SaveChoice> SaveFile(QWidget* parent, const QString& title, const QStringList& filters,
                                               const QString& initialName) = 0;
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QStringList& filters) = 0;
};

class TQtTextDialogs : public ITextDialogs {
public:
    void Message(QWidget* parent, const QString& text, TMessageKind kind) override;
    bool AskRetry(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& text) override;
    std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt,
                                   const QString& initial) override;
    std::optional<SaveChoice> SaveFile(QWidget* parent, const QString& title, const QStringList& filters,
                                       const QString& initialName) override;
    std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QStringList& filters) override;
};

}  // namespace nota
