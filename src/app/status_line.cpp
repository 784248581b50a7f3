/*
 * Decides the status bar's mode and text; every change goes through Set, which fires OnChange.
 * pending_ holds sales whose notices are under way, and searchedSincePending_ records a search
 * made after StartBlinking, so blinking clears only when both allow.
 */
#include "app/status_line.h"

#include <string>

namespace nota {

AnsiString NoticeFailedText(int64_t sale, const AnsiString& reason) {
    AnsiString text = Ansi("Aviso da venda ") + std::to_string(sale) + Ansi(" NÃO enviado");
    // Server replies end in line breaks; the label shows one line.
    AnsiString flat;
    // Each CR or LF becomes a space and the ends are trimmed; a reason left empty produces the
    // text without a colon.
    for (char ch : reason) flat += (ch == '\r' || ch == '\n') ? ' ' : ch;
    flat = Trim(flat);
    return flat.empty() ? text : text + ": " + flat;
}

void TStatusLine::Set(TMode mode, const AnsiString& text) {
    mode_ = mode;
    text_ = text;
    if (OnChange) OnChange();
}

void TStatusLine::StartBlinking(const AnsiString& text) {
    searchedSincePending_ = false;
    Set(TMode::Blinking, text);
}

void TStatusLine::SetText(const AnsiString& text) {
    // A notice may already have failed while the cancellation finished.
    if (mode_ == TMode::Warning) return;
    // A hidden line starts blinking; a blinking or steady one keeps its mode.
    Set(mode_ == TMode::Hidden ? TMode::Blinking : mode_, text);
}

void TStatusLine::NoticeEvent(TMailStatus status, int64_t sale, const AnsiString& reason) {
    if (status == pmsStartProcess || status == pmsStartSends) {
        pending_.insert(sale);
        return;
    }
    if (status != pmsDone && status != pmsError) return;
    pending_.erase(sale);
    // An error shows as a warning whatever the current mode.
    if (status == pmsError) {
        Set(TMode::Warning, NoticeFailedText(sale, reason));
        return;
    }
    if (mode_ == TMode::Blinking && searchedSincePending_ && pending_.empty()) Set(TMode::Hidden, {});
}

void TStatusLine::NoticeStopped(int64_t sale) { pending_.erase(sale); }

void TStatusLine::SearchStarted() {
    if (mode_ == TMode::Warning || (mode_ == TMode::Blinking && pending_.empty())) {
        Set(TMode::Hidden, {});
        return;
    }
    if (mode_ == TMode::Blinking) searchedSincePending_ = true;
}

void TStatusLine::BeginBusy(const AnsiString& text) {
    savedMode_ = mode_;
    savedText_ = text_;
    Set(TMode::Steady, text);
}

void TStatusLine::EndBusy() {
    // If a warning replaced the busy text meanwhile, it stays instead of the saved state.
    if (mode_ != TMode::Steady) return;
    Set(savedMode_, savedText_);
}

void TStatusLine::Hide() { Set(TMode::Hidden, {}); }

}  // namespace nota
