// Every modal question the program asks, as one small service: message
// boxes, a line of text, a file to save to or open, the printer dialog. The
// program asks through Dialogs() (or a service handed to a window), the Qt
// binding (ui/qt_dialog_service.h) puts it on the screen, and tests install
// a scripted service that records what was asked and answers it. The engines,
// the windows and the sale operations see only this header.
//
// Every text shown is Windows-1252, as every text of the engines; file paths
// are UTF-8, since a path is not shown text and Windows-1252 would lose
// characters of a name on disk.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"

class QPrinter;

namespace nota {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons, combined with |.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32 };
constexpr unsigned mbOKCancel = mbOK | mbCancel;
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbAbortRetry = mbAbort | mbRetry;

enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrYes = 6, mrNo = 7 };

// The caption of the program's own messages and questions.
AnsiString AttentionCaption();

struct TMessageRequest {
    AnsiString Caption;  // Windows-1252, as every text of the engines
    AnsiString Text;
    TMsgDlgType Type = TMsgDlgType::mtInformation;
    unsigned Buttons = mbOK;
    TModalResult DefaultButton = mrOK;  // what Enter presses
};

// A file chosen in a save dialog: its path and which of the filters was
// selected (1-based, in the order they were given).
struct TFileChoice {
    std::string path;  // UTF-8
    int filterIndex = 1;
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Shows the box modally and returns the button pressed; closing the box
    // without a button gives Cancel (No when there is no Cancel, Abort when
    // there is Abort).
    virtual TModalResult ShowMessage(const TMessageRequest& request) = 0;
    // Asks for one line of text, starting from `value`; false when cancelled
    // (`value` then stays as it was).
    virtual bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) = 0;
    // A file to write or read. Filters are written "Name (*.EXT)"; the
    // initial path (a folder, or a folder and a suggested name) may be empty.
    // nullopt when cancelled.
    virtual std::optional<TFileChoice> SaveFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                                const std::string& initialPath) = 0;
    virtual std::optional<std::string> OpenFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                                const std::string& initialPath) = 0;
    // The printer dialog on `printer` (printing: with copies and page range,
    // else the page setup); false when cancelled.
    virtual bool SetupPrinter(QPrinter& printer, bool printing) = 0;
};

// Without a screen: writes each box to standard error and answers with its
// default button; every other question is cancelled.
class TConsoleDialogService : public IDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override;
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override;
    std::optional<TFileChoice> SaveFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                        const std::string& initialPath) override;
    std::optional<std::string> OpenFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                        const std::string& initialPath) override;
    bool SetupPrinter(QPrinter& printer, bool printing) override;
};

// The process-wide service. Without one installed the console service
// above answers. Process-wide for the engines' own boxes (a grid's row
// deletion); the app layer asks through the service its context holds.
IDialogService& Dialogs();
void SetDialogService(IDialogService* service);

// Shorthand for Dialogs().ShowMessage.
TModalResult MessageBox(const AnsiString& caption, const AnsiString& text, TMsgDlgType type, unsigned buttons = mbOK,
                        TModalResult defaultButton = mrOK);

// For tests: records every box and answers from a queue; with the queue
// empty it answers with the box's default button. The other questions are
// cancelled; a test that needs them answered overrides them.
class TScriptedDialogService : public TConsoleDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override;
    void Answer(TModalResult result) { answers_.push_back(result); }
    const std::vector<TMessageRequest>& Shown() const { return shown_; }
    void Clear() {
        shown_.clear();
        answers_.clear();
    }

private:
    std::vector<TMessageRequest> shown_;
    std::deque<TModalResult> answers_;
};

// Installs a service for the life of a scope and restores the previous one.
class TDialogServiceScope {
public:
    explicit TDialogServiceScope(IDialogService& service);
    ~TDialogServiceScope();
    TDialogServiceScope(const TDialogServiceScope&) = delete;
    TDialogServiceScope& operator=(const TDialogServiceScope&) = delete;

private:
    IDialogService* previous_;
};

}  // namespace nota
