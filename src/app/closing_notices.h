// Closing the window while a cancellation notice is still on its way: the
// notice finishes (each delivery is bounded by the mail time-outs) while a
// small window says so, and the single-instance lock is let go at once, so
// a copy started meanwhile opens as usual instead of being sent to a window
// that is no longer there.
#pragma once

namespace nota {

class TSingleInstance;

// Returns at once when no notice is pending. Otherwise releases `guard`
// (may be null), shows "Enviando aviso..." with the seconds counting and
// returns when every background delivery has ended, their status events run.
void FinishNoticesAfterClose(TSingleInstance* guard);

}  // namespace nota
