// Repeating a whole transaction that the server gave up on because of row
// locks: a lock wait that timed out (1205) or a deadlock (1213). Both mean
// another client held rows this one needed; the server has rolled back
// (a deadlock) or may have rolled back (a wait time-out) the work, so the
// only safe repeat is of the whole transaction, from its first statement.
// A cluster reports a certification failure at commit as 1213 too, so the
// same repeat serves there.
#pragma once

#include <functional>

#include "db/wire/errors.h"

namespace nota {

enum : int {
    ER_LOCK_WAIT_TIMEOUT = 1205,
    ER_LOCK_DEADLOCK = 1213,
};

// True for the errors that a repeat of the whole transaction may cure.
bool IsLockConflict(const EMyError& error);

// Runs `transaction` up to `attempts` times: a lock conflict on any attempt
// but the last calls `beforeRetry` (with the error and the number of the
// attempt about to start, from 2) and starts again; any other error, and a
// conflict on the last attempt, leaves at once. `transaction` must itself
// leave nothing behind when it raises (roll back, put its state back).
void RetryOnLockConflict(int attempts, const std::function<void()>& transaction,
                         const std::function<void(const EMyError& error, int nextAttempt)>& beforeRetry = {});

}  // namespace nota
