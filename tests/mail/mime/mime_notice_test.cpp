/*
 * Composes the cancellation notice through the shared fixture and compares the message lines one
 * at a time against the exact expected layout, including header folding, both boundaries and the
 * Base64 bodies decoded back to their source text. LineReader keeps a cursor into the message's
 * lines. Next hands out one line at a time, Base64Block consumes a run of encoded lines up to the
 * next boundary, and AtEnd confirms that nothing follows the closing delimiter. A second test
 * checks only how an accented sender name is written in the From line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/codecs/base64.h"
#include "mail/mime/mail_date.h"
#include "support/mime_notice_fixture.h"

namespace nota::test {
namespace {

using Lines = std::vector<std::string>;

// Walks the message line by line, so a failure names the line that differs.
class LineReader {
public:
    // The reader keeps a reference to the lines, so the vector must outlive it; here it is the
    // message's own Lines.
    explicit LineReader(const Lines& lines) : lines_(lines) {}

    const std::string& Next() {
        // Reading past the end yields this marker instead of indexing out of range, so a missing
        // line shows up as a plain mismatch against the expected text.
        static const std::string kPastTheEnd = "<past the end>";
        return pos_ < lines_.size() ? lines_[pos_++] : kPastTheEnd;
    }
    // The Base64 lines up to the next boundary line, decoded.
    std::string Base64Block() {
        std::string encoded;
        // Lines starting with "--" are boundary delimiters; everything before the first one
        // belongs to the encoded body.
        const size_t start = pos_;
        while (pos_ < lines_.size() && lines_[pos_].rfind("--", 0) != 0) encoded += lines_[pos_++];
        for (size_t i = start; i < pos_; ++i)
            EXPECT_EQ(lines_[i].size(), i + 1 < pos_ ? 72u : lines_[i].size()) << "Base64 line " << i;
        EXPECT_LT(start, pos_) << "no Base64 lines";
        EXPECT_LE(lines_[pos_ - 1].size(), 72u);
        std::string decoded;
        // Decoding the joined lines checks the whole body at once.
        EXPECT_TRUE(Base64Decode(encoded, decoded));
        return decoded;
    }
    bool AtEnd() const { return pos_ == lines_.size(); }

private:
    const Lines& lines_;
    size_t pos_ = 0;
};

TEST(CancellationNotice, ComesOutLineByLineAsLaidOut) {
    const test::Notice notice = test::CancellationNotice();
    TMimeMessage m;
    test::ComposeNotice(m, notice);
    const std::string b1 = m.MessagePart.Boundary;
    const std::string b2 = m.MessagePart.SubPart(1).Boundary;
    ASSERT_EQ(b1.size(), 34u);
    ASSERT_EQ(b2.size(), 34u);
    // The boundaries must differ because the inner multipart/related part is delimited inside the
    // outer alternative one.
    ASSERT_NE(b1, b2);
    // Each text body is expected to start with the UTF-8 byte order mark ahead of the fixture's
    // raw content.
    const std::string bom = "\xEF\xBB\xBF";

    LineReader r(m.Lines);
    EXPECT_EQ(r.Next(), "From: \"Loja Centro\" <loja@exemplo.com.br>");
    // Longer than the limit: folded after the comma between the recipients.
    // The encoded name goes without quotes, which would hide it from readers.
    EXPECT_EQ(r.Next(), "To: =?UTF-8?Q?Jo=C3=A3o_Gerente?= <gerente@exemplo.com.br>,");
    EXPECT_EQ(r.Next(), " \"Financeiro\" <financeiro@exemplo.com.br>");
    EXPECT_EQ(r.Next(), "Subject: Cancelamento de Notas");
    const std::string date = r.Next();
    // The date depends on when the message was composed, so it is compared with the formatter's
    // output for the header's own date rather than with a fixed string.
    EXPECT_EQ(date, "Date: " + FormatMailDate(m.Header.Date));
    // "Date: Tue, 5 Mar 2024 07:08:09 -0300": the zone closes the line.
    ASSERT_GE(date.size(), 5u);
    const std::string zone = date.substr(date.size() - 5);
    // The last five characters must be a sign followed by four digits; find_first_not_of from
    // index 1 returns npos only when all four are digits.
    EXPECT_TRUE((zone[0] == '+' || zone[0] == '-') && zone.find_first_not_of("0123456789", 1) == std::string::npos)
        << date;
    EXPECT_EQ(r.Next(), "MIME-Version: 1.0");
    EXPECT_EQ(r.Next(), "X-mailer: CancelamentoNota Mailer");
    const std::string type1 = r.Next();
    const std::string type1Rest = r.Next();
    EXPECT_EQ(type1, "Content-type: Multipart/alternative;");
    EXPECT_EQ(type1Rest, " boundary=\"" + b1 + "\"");
    // 36 characters for "Content-type: Multipart/alternative;" plus 46 for the boundary parameter
    // give 82, so this header is also folded before the parameter.
    EXPECT_EQ(type1.size() + type1Rest.size(), 82u);
    EXPECT_EQ(r.Next(), "Content-Description: Multipart message");
    EXPECT_EQ(r.Next(), "");

    EXPECT_EQ(r.Next(), "--" + b1);
    EXPECT_EQ(r.Next(), "Content-type: text/plain; charset=UTF-8");
    EXPECT_EQ(r.Next(), "Content-Transfer-Encoding: Base64");
    EXPECT_EQ(r.Next(), "Content-Disposition: inline");
    EXPECT_EQ(r.Next(), "Content-Description: Message text");
    EXPECT_EQ(r.Next(), "");
    // The plain text is the first alternative and is read up to the outer boundary that follows
    // it.
    EXPECT_EQ(r.Base64Block(), bom + test::RawContent(notice.text));

    EXPECT_EQ(r.Next(), "--" + b1);
    const std::string type2 = r.Next();
    const std::string type2Rest = r.Next();
    EXPECT_EQ(type2, "Content-type: Multipart/related;");
    EXPECT_EQ(type2Rest, " boundary=\"" + b2 + "\"");
    EXPECT_EQ(type2.size() + type2Rest.size(), 78u);  // exactly the limit, so folded
    EXPECT_EQ(r.Next(), "Content-Description: Multipart message");
    EXPECT_EQ(r.Next(), "");

    EXPECT_EQ(r.Next(), "--" + b2);
    // The HTML body is the only part inside the inner multipart/related.
    EXPECT_EQ(r.Next(), "Content-type: text/html; charset=UTF-8");
    EXPECT_EQ(r.Next(), "Content-Transfer-Encoding: Base64");
    EXPECT_EQ(r.Next(), "Content-Disposition: inline");
    EXPECT_EQ(r.Next(), "Content-Description: HTML text");
    EXPECT_EQ(r.Next(), "");
    EXPECT_EQ(r.Base64Block(), bom + test::RawContent(notice.html));
    // Closing delimiters come innermost first: the inner one ends multipart/related, then the
    // outer one ends the message.
    EXPECT_EQ(r.Next(), "--" + b2 + "--");
    EXPECT_EQ(r.Next(), "--" + b1 + "--");
    EXPECT_TRUE(r.AtEnd());
}

TEST(CancellationNotice, AccentedSenderNameBecomesOneEncodedWord) {
    test::Notice notice = test::CancellationNotice();
    notice.fromName = "Comércio Conceição";
    TMimeMessage m;
    test::ComposeNotice(m, notice);
    // The From header is the message's first line; the whole name becomes a single Q-encoded word
    // with underscores for spaces, and the address keeps its angle brackets.
    EXPECT_EQ(m.Lines.at(0), "From: =?UTF-8?Q?Com=C3=A9rcio_Concei=C3=A7=C3=A3o?= <loja@exemplo.com.br>");
}

}  // namespace
}  // namespace nota::test
