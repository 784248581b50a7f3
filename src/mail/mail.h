// Public header of the mail library: the mail component, its attachments,
// and the wait for mails still being sent in the background. Texts are
// CP1252 bytes (AnsiString); the MIME composition and the SMTP transport
// stay inside (mail/mime/mime.h, mail/transport/transport.h).
#pragma once

#include "mail/mail_attachment.h"
#include "mail/mail_sender.h"
#include "mail/mail_sender_thread.h"
