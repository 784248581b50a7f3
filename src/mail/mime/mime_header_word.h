// Header words: the "Q" encoded-word form for texts that cannot travel in a
// header as they are, and the two halves of an address.
#pragma once

#include <string>
#include <string_view>

#include "mail/mime/charset.h"

namespace nota {

// True when the text holds a control byte, a byte 7F..FF, or one of
// " ( ) , / : ; < = > ? @ [ \ ]: anything a header could misread.
bool NeedsEncoding(std::string_view text);

// The text unchanged when it needs no encoding; otherwise converted from
// `from` to `to` and written as "Q" encoded words in the `to` set. A word is
// closed at the first blank met once it holds 32 characters or more, so long
// texts become several words joined by one blank; the blank that closes a
// word is its last character, written "_". A word is also closed before it
// would grow past RFC 2047's 75 characters, blank or not (never inside a
// character), so a header line can always be folded. A plain text with a run
// of more than 900 characters without a blank, which no folding could bring
// under the 998 a header line may have, is encoded for the same reason.
// `firstWordRoom` caps the first word further: the room left on the header's
// own line after its name, so the value starts there and not on a line of
// its own (which some readers show with a leading blank).
std::string EncodeHeaderWord(std::string_view text, TMimeChar from, TMimeChar to, size_t firstWordRoom = 75);

// The room for the first encoded word on a header line that starts with
// `name` (such as "Subject: "), once folded at the usual line length.
size_t FirstWordRoom(std::string_view name);

// A display name: unchanged when it needs no encoding, otherwise encoded
// words that carry only what RFC 2047 allows inside a phrase.
std::string EncodePhrase(std::string_view text, TMimeChar from, TMimeChar to);

// `"name" <address>` for a plain name, `=?...?= <address>` (no quotes) for a
// name that needs encoding, the bare address without a name.
std::string EncodeMailbox(std::string_view name, std::string_view address, TMimeChar from, TMimeChar to);

// One recipient entry ("address", `"name" <address>`, read by
// ParseMailbox, so a name can never turn into the address) written as
// EncodeMailbox does.
std::string EncodeAddress(std::string_view text, TMimeChar from, TMimeChar to);

// The text after the first "<" (all of it without one), up to the first ">",
// trimmed.
std::string AddressPart(std::string_view text);

// The name in `"name" <address>`, `name <address>` or `address (name)`;
// empty for a bare address. Trimmed.
std::string DisplayNamePart(std::string_view text);

}  // namespace nota
