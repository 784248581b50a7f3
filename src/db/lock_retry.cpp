/*
 * Recognises the two server errors for lock conflicts, and reruns a whole transaction after either
 * one, up to a set number of attempts.
 */
#include "db/lock_retry.h"

namespace nota {

bool IsLockConflict(const EMyError& error) {
    return error.ErrorCode() == ER_LOCK_WAIT_TIMEOUT || error.ErrorCode() == ER_LOCK_DEADLOCK;
}

void RetryOnLockConflict(int attempts, const std::function<void()>& transaction,
                         const std::function<void(const EMyError& error, int nextAttempt)>& beforeRetry) {
    for (int attempt = 1;; ++attempt) {
        try {
            transaction();
            return;
        } catch (const EMyError& e) {
            // With attempts = 3, conflicts on attempts 1 and 2 call beforeRetry with 2 and then 3,
            // and a conflict on attempt 3 is rethrown. An attempts value below 1 still runs the
            // transaction once.
            if (!IsLockConflict(e) || attempt >= attempts) throw;
            if (beforeRetry) beforeRetry(e, attempt + 1);
        }
    }
}

}  // namespace nota
