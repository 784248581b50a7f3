#include "mail/mail_send_lock.h"

namespace nota {

std::mutex& MailSendLock() {
    // Made on first use and never destroyed: a worker still unwinding while
    // the program's statics go away must not find it gone.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

}  // namespace nota
