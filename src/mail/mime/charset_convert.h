// Converting text between character sets, the way mail bodies and header
// words need it: through UCS-2, so only the Basic Multilingual Plane survives.
#pragma once

#include <string>
#include <string_view>

#include "mail/mime/charset.h"

namespace nota {

// Converts `text` from one set to another; returns it unchanged when the sets
// are equal. Each of the two steps (into UCS-2, out of it) goes through iconv
// when iconv has a converter for the set, and through the built-in tables
// otherwise. Never fails: with iconv a character the source cannot decode is
// dropped and one the target cannot hold is transliterated or dropped; with
// the tables see charset_builtin.h.
std::string TranscodeText(std::string_view text, TMimeChar from, TMimeChar to);

// The bytes that announce the set at the start of a text: EF BB BF for UTF-8,
// FE FF / FF FE for UCS-2 big/little endian, 00 00 FE FF / FF FE 00 00 for
// UCS-4; nothing for every other set.
std::string ByteOrderMark(TMimeChar set);

}  // namespace nota
