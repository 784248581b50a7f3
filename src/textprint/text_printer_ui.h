// What the text print engine needs from a user interface, as one small
// interface: the Abort/Retry question of the port test, the progress
// dialog, the setup dialog and the preview window, and how a print message
// is shown. The Qt windows implement it (their boxes through the program's
// dialog service); tests answer it themselves; a console program gets the
// plain implementation below, which writes messages to stderr.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "textprint/types.h"

namespace nota {

class TTextPrinter;

enum class TMessageKind { Error, Warning, Information };

// A progress dialog that is up; destroying it closes it and gives the other
// windows back.
class ITextProgress {
public:
    virtual ~ITextProgress() = default;
    virtual void Step() = 0;
    virtual bool CancelRequested() const = 0;
};

struct TProgressRequest {
    AnsiString caption;  // "Imprimindo", "Gravando" or "Lendo"
    AnsiString title;    // report title or file name
    int maximum = 0;
    TColor windowColor = clBtnFace;
    TColor fontColor = clBlack;
};

// What the setup dialog starts from and what it hands back after OK. The
// engine applies the choice itself, so its rules run without a display.
struct TSetupRequest {
    AnsiString caption;
    TModelo model = TModelo::Epson;
    AnsiString customModelName;
    int firstPage = 1;
    int lastPage = 9999;
    int copies = 1;
    bool preview = false;
    bool showCancel = true;  // hidden while the preview window is up
    TColor windowColor = clBtnFace;
    TColor fontColor = clBlack;
};

struct TSetupChoice {
    AnsiString printer;  // the printer chosen in the list (may be empty)
    TModelo model = TModelo::Epson;
    bool allPages = true;
    AnsiString firstPage = "1";  // the edits' texts, read as numbers after OK
    AnsiString lastPage = "9999";
    AnsiString copies = "1";
    bool preview = false;
};

class ITextPrinterUi {
public:
    virtual ~ITextPrinterUi() = default;
    // A modal message box under the caption "Atenção": the engine's one
    // notice (a loaded report shorter than its count says), and the
    // failures (ETextPrinterError) the callers that own the screen catch.
    virtual void ShowMessage(const AnsiString& text, TMessageKind kind) = 0;
    // The printer is not ready: true to try again (Retry), false to give up (Abort).
    virtual bool AskRetry(const AnsiString& text) = 0;
    // Lets the windows repaint and take a click during long work.
    virtual void ProcessMessages() = 0;
    virtual std::unique_ptr<ITextProgress> OpenProgress(const TProgressRequest& request) = 0;
    // Modal; nullopt when the user cancelled or closed the dialog.
    virtual std::optional<TSetupChoice> RunSetup(const TSetupRequest& request) = 0;
    // Shows the open job in the preview window; returns when it closes.
    virtual void RunPreview(TTextPrinter& printer) = 0;
};

// Console behaviour: messages to stderr, Abort at the port question, no
// progress window, setup accepted as it stands, no preview window.
class TConsoleTextPrinterUi : public ITextPrinterUi {
public:
    void ShowMessage(const AnsiString& text, TMessageKind kind) override;
    bool AskRetry(const AnsiString& text) override;
    void ProcessMessages() override {}
    std::unique_ptr<ITextProgress> OpenProgress(const TProgressRequest& request) override;
    std::optional<TSetupChoice> RunSetup(const TSetupRequest& request) override;
    void RunPreview(TTextPrinter& printer) override {}
};

// The interface components use when none was given to them: the console
// one, which asks nothing and shows its messages on standard error. Each
// program gives its printer components their windows itself.
ITextPrinterUi& DefaultTextPrinterUi();

}  // namespace nota
