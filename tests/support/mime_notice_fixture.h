// The cancellation notice, composed with the MIME classes exactly as the
// mail component does it for an HTML body with a plain-text alternative:
// multipart/alternative( text/plain, multipart/related( text/html ) ), sent
// in UTF-8 from Windows-1252 texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "mail/mime/mime_message.h"

namespace nota::test {

// Every text here is UTF-8, as a person would write it; ComposeNotice hands
// the classes Windows-1252, the way the program holds its texts.
struct Notice {
    std::string fromName;
    std::string fromAddress;
    std::vector<std::string> to;  // To entries: `"name" <address>` or bare
    std::vector<std::string> html;
    std::vector<std::string> text;
};

// A cancellation notice of sale 1234 with Portuguese labels and names.
Notice CancellationNotice();

// The raw content of a body: every entry followed by CR LF.
std::string RawContent(const std::vector<std::string>& entries);

void ComposeNotice(TMimeMessage& message, const Notice& notice);

// For the checks that hand our mail to Python's email package:
// a JSON string of UTF-8 text, and what Python's datetime prints for a Date
// header we wrote from `value`.
std::string Json(std::string_view utf8);
std::string IsoDate(TDateTime value);
// Writes the message (lines joined with CR LF, as SMTP carries them) and the
// expected JSON into `dir`, runs the Python checker on them and passes when it
// agrees; otherwise the failure carries what the checker printed.
::testing::AssertionResult PythonReadsLines(const std::vector<std::string>& lines, const std::string& expectedJson,
                                            const std::filesystem::path& dir);

}  // namespace nota::test
