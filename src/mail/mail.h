// Public header of the mail library: the mail component and what it is made
// of (MIME composition, the SMTP client and its transport).
#pragma once

#include "mail/mail_attachment.h"
#include "mail/mail_send_lock.h"
#include "mail/mail_sender.h"
#include "mail/mail_sender_thread.h"
#include "mail/mime/mime.h"
#include "mail/transport/transport.h"
