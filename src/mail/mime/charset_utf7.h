// UTF-7 (the mail form, "+" opens a Base64 run) and its IMAP flavour ("&"
// opens the run, "," replaces "/"), between bytes and UCS-2.
#pragma once

#include <string>
#include <string_view>

namespace nota {

// Malformed input never stops decoding: stray bytes above 0x7F are dropped,
// a run simply ends at the first character outside its alphabet.
std::u16string DecodeUtf7(std::string_view text, bool imap);
std::string EncodeUtf7(std::u16string_view text, bool imap);

}  // namespace nota
