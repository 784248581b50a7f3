// Public header of MIME message composition: the message, its header and
// parts, and the helpers the mail component uses around them.
#pragma once

#include "mail/mime/charset.h"
#include "mail/mime/charset_convert.h"
#include "mail/mime/content_type.h"
#include "mail/mime/mail_date.h"
#include "mail/mime/mime_boundary.h"
#include "mail/mime/mime_header.h"
#include "mail/mime/mime_header_word.h"
#include "mail/mime/mime_message.h"
#include "mail/mime/mime_part.h"
