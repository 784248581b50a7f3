// The one lock that makes background mail sends run one after another: a
// worker holds it for its whole send, from building the message to QUIT.
#pragma once

#include <mutex>

namespace nota {

std::mutex& MailSendLock();

}  // namespace nota
