// Public header of MIME message composition: the message, its header and
// parts, and the helpers the mail component uses around them.
#pragma once

#include "mail/charset.h"
#include "mail/charset_convert.h"
#include "mail/content_type.h"
#include "mail/mail_date.h"
#include "mail/mime_boundary.h"
#include "mail/mime_header.h"
#include "mail/mime_header_word.h"
#include "mail/mime_message.h"
#include "mail/mime_part.h"
