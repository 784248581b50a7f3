// Character-set conversion without iconv: a table of 128 UCS-2 values for the
// upper half of each single-byte set (the lower half is ASCII), and the
// Unicode forms (UTF-8, UTF-7, its IMAP flavour, UCS-2, UCS-4) by rule.
#pragma once

#include <string>
#include <string_view>

#include "mail/mime/charset.h"

namespace nota {

// True for the sets that have a table.
bool HasBuiltinTable(TMimeChar set);
// UCS-2 value of byte 0x80 + `index` (0..127) in a set with a table.
char16_t BuiltinTableValue(TMimeChar set, int index);

// Decodes into UCS-2. A byte the set leaves unassigned becomes U+FFFD;
// malformed Unicode input and characters beyond U+FFFF are dropped. Sets
// with neither table nor rule keep their ASCII bytes and drop the rest.
std::u16string BuiltinDecode(std::string_view text, TMimeChar set);
// Encodes UCS-2. A character a single-byte set cannot hold becomes "_", as
// does any non-ASCII character for a set with neither table nor rule.
std::string BuiltinEncode(std::u16string_view text, TMimeChar set);

// Both steps through the built-in tables.
std::string TranscodeWithTables(std::string_view text, TMimeChar from, TMimeChar to);

}  // namespace nota
