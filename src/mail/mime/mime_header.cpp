/*
 * Turns a TMessageHeader's fields into finished header lines, encoding names and free text for
 * TargetCharset and CharsetCode through the header-word and address helpers. Lines are appended to
 * the caller's vector, which is not cleared first.
 */
#include "mail/mime/mime_header.h"

#include "core/text.h"
#include "mail/codecs/mail_address.h"
#include "mail/mime/mail_date.h"
#include "mail/mime/mime_header_word.h"

namespace nota {
namespace {

// Written when nobody set a mailer name.
constexpr const char* kDefaultMailerLine = "X-mailer: Cancelamento de Notas";

}  // namespace

void TMessageHeader::Clear() {
    From.clear();
    ToList.clear();
    CCList.clear();
    Subject.clear();
    Organization.clear();
    CustomHeaders.clear();
    // Zero means no date: the next WriteHeaderLines stamps the current time.
    Date = 0;
    XMailer.clear();
    ReplyTo.clear();
    MessageID.clear();
    Priority = TMessPriority::MP_unknown;
}

// From, Date, MIME-Version and X-mailer are always written; the rest only when set. A zero Date is
// replaced with Now() and kept, so writing twice gives the same Date.
void TMessageHeader::WriteHeaderLines(std::vector<std::string>& target) {
    if (Date == 0) Date = Now();
    auto addresses = [&](const std::vector<std::string>& list) {
        std::string out;
        // An entry may hold several addresses ("a@x; b@y"): each is one
        // mailbox of the header, read the same way the sender reads them.
        for (const std::string& entry : list) {
            // Items not marked Valid are still written, passed whole to EncodeAddress instead of
            // as name and address.
            for (const TAddressItem& item : ParseAddressList(entry)) {
                if (!out.empty()) out += ", ";
                out += item.Valid ? EncodeMailbox(item.Mailbox.Name, item.Mailbox.Address, TargetCharset, CharsetCode)
                                  : EncodeAddress(item.Text, TargetCharset, CharsetCode);
            }
        }
        return out;
    };

    target.push_back("From: " + EncodeAddress(From, TargetCharset, CharsetCode));
    if (!ToList.empty()) target.push_back("To: " + addresses(ToList));
    if (!Subject.empty())
        target.push_back("Subject: " +
                         EncodeHeaderWord(Subject, TargetCharset, CharsetCode, FirstWordRoom("Subject: ")));
    target.push_back("Date: " + FormatMailDate(Date));
    if (!CCList.empty()) target.push_back("CC: " + addresses(CCList));
    if (!Organization.empty())
        target.push_back("Organization: " +
                         EncodeHeaderWord(Organization, TargetCharset, CharsetCode, FirstWordRoom("Organization: ")));
    target.push_back("MIME-Version: 1.0");
    target.push_back(XMailer.empty() ? std::string(kDefaultMailerLine) : "X-mailer: " + XMailer);
    if (!MessageID.empty()) target.push_back("Message-ID: <" + Trim(MessageID) + ">");
    if (!ReplyTo.empty()) target.push_back("Reply-To: " + AddressPart(ReplyTo));
    // MP_unknown, the value Clear sets, writes no priority lines.
    if (Priority == TMessPriority::MP_low) {
        target.push_back("Priority: non-urgent");
        target.push_back("X-Priority: 5");
        target.push_back("X-MSMAIL-Priority: low");
    } else if (Priority == TMessPriority::MP_high) {
        target.push_back("Priority: urgent");
        target.push_back("X-Priority: 1");
        target.push_back("X-MSMAIL-Priority: High");
    }
    // Custom lines go last and verbatim, with no encoding here; empty ones are skipped.
    for (const std::string& line : CustomHeaders)
        if (!line.empty()) target.push_back(line);
}

}  // namespace nota
