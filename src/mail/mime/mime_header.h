// The top-level header fields of a message and the header lines made of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "mail/mime/charset.h"

namespace nota {

enum class TMessPriority : uint8_t { MP_unknown = 0, MP_low = 1, MP_normal = 2, MP_high = 3 };

class TMessageHeader {
public:
    // Senders and recipients are a bare address or `"name" <address>`.
    std::string From;
    std::vector<std::string> ToList;
    std::vector<std::string> CCList;
    std::string Subject;  // held in TargetCharset, like every text here
    std::string Organization;
    std::vector<std::string> CustomHeaders;  // complete lines: "Name: value"
    TDateTime Date = 0;                      // 0: stamped with the time of the first encoding
    std::string XMailer;
    std::string ReplyTo;
    std::string MessageID;  // without the angle brackets
    TMessPriority Priority = TMessPriority::MP_unknown;
    TMimeChar CharsetCode = SystemCharset();    // the set encoded header words are written in
    TMimeChar TargetCharset = SystemCharset();  // the set the strings above are held in

    // Empties every field, Date 0, priority unknown; the two sets stay.
    void Clear();

    // Appends the header lines to `target`: From, To, Subject, Date, CC,
    // Organization, MIME-Version, X-mailer, Message-ID, Reply-To, the
    // priority lines, the custom lines. Stamps Date first when it is 0, so
    // every later encoding of the message carries the same Date.
    void WriteHeaderLines(std::vector<std::string>& target);
};

}  // namespace nota
