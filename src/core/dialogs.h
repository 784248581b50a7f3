// Message boxes, as one small service: the program shows every message box
// through Dialogs(), the Qt binding (ui/qt_dialog_service.h) puts it on the
// screen, and tests install a scripted service that records what was asked
// and answers it. The engines and the sale operations see only this header.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/text.h"

namespace nota {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons, combined with |.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
constexpr unsigned mbOKCancel = mbOK | mbCancel;
constexpr unsigned mbYesNo = mbYes | mbNo;

enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TMessageRequest {
    AnsiString Caption;  // Windows-1252, as every text of the engines
    AnsiString Text;
    TMsgDlgType Type = TMsgDlgType::mtInformation;
    unsigned Buttons = mbOK;
    TModalResult DefaultButton = mrOK;  // what Enter presses
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Shows the box modally and returns the button pressed; closing the box
    // without a button gives Cancel (No when there is no Cancel).
    virtual TModalResult ShowMessage(const TMessageRequest& request) = 0;
};

// The process-wide service. Without one installed a console fallback writes
// the box to standard error and answers with its default button.
// Process-wide for the engines' own boxes (a grid's row deletion); the app
// layer asks through the service its context holds.
IDialogService& Dialogs();
void SetDialogService(IDialogService* service);

// Shorthand for Dialogs().ShowMessage.
TModalResult MessageBox(const AnsiString& caption, const AnsiString& text, TMsgDlgType type,
                        unsigned buttons = mbOK, TModalResult defaultButton = mrOK);

// For tests: records every box and answers from a queue; with the queue
// empty it answers with the box's default button.
class TScriptedDialogService : public IDialogService {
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
