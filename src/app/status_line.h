// What the bottom bar's status text says, and how: hidden, blinking while a
// cancellation's notice is on its way, steady while the window waits for a
// deletion notice, or a steady warning once a notice has failed. The window
// only draws it; the rules live here, without a display:
//
// - A failed notice turns the text into "Aviso da venda N NÃO enviado:
//   <motivo>" and keeps it, steady, until the next search: a blinking
//   "Verifique se a Nota Foi Cancelada Corretamente !!!" beside another sale
//   would hide that the managers were never told.
// - After a delivered notice the blinking text stays until the next search
//   starts; a search while a notice is still on its way leaves it blinking
//   until that notice ends.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "core/text.h"
#include "mail/mail_sender.h"

namespace nota {

class TStatusLine {
public:
    enum class TMode { Hidden, Blinking, Steady, Warning };

    TMode Mode() const { return mode_; }
    const AnsiString& Text() const { return text_; }

    // Called after every change of mode or text.
    std::function<void()> OnChange;

    // A cancellation is stored: the text blinks while its notice travels.
    void StartBlinking(const AnsiString& text);
    void SetText(const AnsiString& text);
    // A status event of the notice of `sale` (both kinds of notice);
    // `reason`: the mail component's last error, read on pmsError.
    void NoticeEvent(TMailStatus status, int64_t sale, const AnsiString& reason);
    // The operator stopped the notice of `sale` before it left: it is no
    // longer on its way, and nothing failed that the bar should keep.
    void NoticeStopped(int64_t sale);
    void SearchStarted();
    // A steady text while the window cannot repaint (a notice delivered in
    // the calling thread), and back to what was shown unless a warning
    // came up meanwhile.
    void BeginBusy(const AnsiString& text);
    void EndBusy();
    void Hide();

private:
    void Set(TMode mode, const AnsiString& text);

    TMode mode_ = TMode::Hidden;
    AnsiString text_;
    TMode savedMode_ = TMode::Hidden;
    AnsiString savedText_;
    std::set<int64_t> pending_;  // notices started and not yet ended
    bool searchedSincePending_ = false;
};

// "Aviso da venda 404 NÃO enviado: <motivo>".
AnsiString NoticeFailedText(int64_t sale, const AnsiString& reason);

}  // namespace nota
