/*
 * Checks how MIME messages are put together as text. It covers folding header lines to 78
 * characters, the header lines each kind of TMimePart writes, and how Compose lays out a tree of
 * parts between boundaries. It also covers the boundary format, the lines TMessageHeader writes,
 * how TMimeMessage builds its part tree, and the content lines Encode keeps. Parts are filled,
 * then EncodeBody and EncodeHeaderLines run on each, and only then does Compose or Encode join
 * them. Two tests build a full notice through the support fixture and check that every composed
 * line stays within 78 characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/text.h"
#include "mail/mime/mail_date.h"
#include "mail/mime/mime_boundary.h"
#include "mail/mime/mime_fold.h"
#include "mail/mime/mime_message.h"
#include "support/mime_notice_fixture.h"

namespace nota::test {
namespace {

using Lines = std::vector<std::string>;

// With a limit of 78, a 77-character line stays whole and a 78-character one folds. "Subject: "
// plus 60 letters is 69 characters, so the blank at index 69 is the break. The first line keeps 69
// characters and the continuation starts with that blank. A "; " or ", " in reach is preferred:
// the mark ends the first line and the blank opens the next. With no break point in reach, the
// first blank after it is used. A line with no usable blank, where a leading blank does not count,
// is left whole.
TEST(FoldHeaderLine, BreakPointsAndLimits) {
    const std::string x60(60, 'x');
    struct Case {
        const char* what;
        std::string line;
        Lines expected;
    };
    const Case cases[] = {
        {"77 characters stay whole", "Subject: " + std::string(68, 's'), {"Subject: " + std::string(68, 's')}},
        {"78 characters are folded",
         "Subject: " + std::string(60, 's') + " " + std::string(8, 't'),
         {"Subject: " + std::string(60, 's'), " " + std::string(8, 't')}},
        {"after the semicolon of the last \"; \"",
         "Content-type: Multipart/alternative; boundary=\"0001E240_1A2B3C4D_Message_boundary\"",
         {"Content-type: Multipart/alternative;", " boundary=\"0001E240_1A2B3C4D_Message_boundary\""}},
        {"after the comma of the last \", \"",
         "To: \"Gerente\" <gerente@exemplo.com.br>, \"Financeiro\" <financeiro@exemplo.com.br>",
         {"To: \"Gerente\" <gerente@exemplo.com.br>,", " \"Financeiro\" <financeiro@exemplo.com.br>"}},
        {"\"; \" is preferred to a later \", \"",
         "A: " + x60 + "; b, " + std::string(20, 'c'),
         {"A: " + x60 + ";", " b, " + std::string(20, 'c')}},
        {"continuations fold again", "A: " + x60 + " " + x60 + " " + x60, {"A: " + x60, " " + x60, " " + x60}},
        {"no break point in reach: first blank after it",
         "A:" + std::string(90, 'z') + " tail",
         {"A:" + std::string(90, 'z'), " tail"}},
        {"no blank at all stays whole", std::string(100, 'z'), {std::string(100, 'z')}},
        {"a blank in the first place does not count", " " + std::string(100, 'z'), {" " + std::string(100, 'z')}},
        {"empty line gives no lines", "", {}},
    };
    // Each case's description goes into the failure message so a failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(FoldHeaderLine(c.line, 78), c.expected) << c.what;
}

// Each primary type gets its own set of lines. Text defaults to plain with charset ISO-8859-1 and
// 7bit. Multipart defaults to mixed with the boundary quoted and no encoding line. Message becomes
// rfc822 and drops its encoding line even when 8bit is set. An image with no subtype becomes
// octet-stream.
TEST(EncodeHeaderLines, LinesOfEachKindOfPart) {
    TMimePart text;
    text.SetPrimary("text");
    text.EncodeHeaderLines();
    EXPECT_EQ(text.Secondary, "plain");
    EXPECT_EQ(text.Headers, (Lines{"Content-type: text/plain; charset=ISO-8859-1", "Content-Transfer-Encoding: 7bit"}));

    TMimePart file;
    file.SetPrimary("application");
    file.Secondary = "pdf";
    // The transfer encoding is written back capitalised, "Base64" here and "Quoted-printable"
    // below, whatever case it was set in.
    file.SetEncoding("base64");
    file.FileName = "nota fiscal.pdf";
    // The disposition comes out in lower case, and the file name is repeated both as the type's
    // name parameter and as FileName.
    file.Disposition = "Attachment";
    file.ContentID = "nota1";
    // The accented description must come out as a Q encoded word, while plain values such as the
    // file name stay as written.
    file.Description = Ansi("Relatório");
    file.CharsetCode = TMimeChar::UTF_8;
    file.TargetCharset = TMimeChar::CP1252;
    file.EncodeHeaderLines();
    EXPECT_EQ(file.Headers, (Lines{
                                "Content-type: application/pdf; name=\"nota fiscal.pdf\"",
                                "Content-Transfer-Encoding: Base64",
                                "Content-ID: <nota1>",
                                "Content-Disposition: attachment; FileName=\"nota fiscal.pdf\"",
                                "Content-Description: =?UTF-8?Q?Relat=C3=B3rio?=",
                            }));

    TMimePart multi;
    multi.SetPrimary("Multipart");
    multi.Boundary = "B";
    multi.EncodeHeaderLines();
    EXPECT_EQ(multi.Headers, Lines{"Content-type: Multipart/mixed; boundary=\"B\""});

    TMimePart message;
    message.SetPrimary("message");
    message.SetEncoding("8bit");
    message.EncodeHeaderLines();
    EXPECT_EQ(message.Headers, Lines{"Content-type: message/rfc822"});

    TMimePart binary;
    binary.SetPrimary("image");
    binary.SetEncoding("quoted-printable");
    binary.EncodeHeaderLines();
    EXPECT_EQ(binary.Headers,
              (Lines{"Content-type: image/octet-stream", "Content-Transfer-Encoding: Quoted-printable"}));
}

// Compose writes the part's headers, a blank line and the PrePart lines. Each subpart follows a
// "--OUT" line, with its headers, a blank line and its body lines. "--OUT--" closes the list
// before the PostPart lines. No blank line is added between a body and the next boundary.
TEST(Compose, MultipartLayoutWithPreAndPostLinesAndNestedMessage) {
    TMimePart top;
    top.SetPrimary("Multipart");
    top.Boundary = "OUT";
    top.PrePart = {"This is a multi-part message."};
    top.PostPart = {"epilogue"};
    // The boundary is set before the headers are encoded so the Content-type line carries it.
    // Subparts added afterwards do not change these lines.
    top.EncodeHeaderLines();

    TMimePart* text = top.NewSubPart();
    text->SetPrimary("text");
    text->SetEncoding("7bit");
    // The CRLF-separated text becomes the lines "one" and "two". The final CRLF adds no empty
    // line.
    text->DecodedLines = "one\r\ntwo\r\n";
    text->EncodeBody();
    text->EncodeHeaderLines();

    TMimePart* forwarded = top.NewSubPart();
    forwarded->SetPrimary("message");
    forwarded->EncodeHeaderLines();
    // A message part holds the forwarded part as its subpart. Compose writes that part's headers
    // and body right after the message's blank line, with no boundary of its own.
    TMimePart* inner = forwarded->NewSubPart();
    inner->SetPrimary("text");
    // No encoding is set here, yet the expected header still says 7bit, the same default seen for
    // the plain text part.
    inner->DecodedLines = "inner";
    inner->EncodeBody();
    inner->EncodeHeaderLines();

    top.Compose();
    EXPECT_EQ(top.Lines, (Lines{
                             "Content-type: Multipart/mixed; boundary=\"OUT\"",
                             "",
                             "This is a multi-part message.",
                             "--OUT",
                             "Content-type: text/plain; charset=ISO-8859-1",
                             "Content-Transfer-Encoding: 7bit",
                             "",
                             "one",
                             "two",
                             "--OUT",
                             "Content-type: message/rfc822",
                             "",
                             "Content-type: text/plain; charset=ISO-8859-1",
                             "Content-Transfer-Encoding: 7bit",
                             "",
                             "inner",
                             "--OUT--",
                             "epilogue",
                         }));
}

// Only digits and upper-case A to F pass, so lower-case hex fails. An empty string passes.
bool IsUpperHex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// A boundary is 8 hex digits, "_", 8 more hex digits and "_Message_boundary": 8 + 1 + 8 + 17 = 34
// characters. Two boundaries made back to back must differ in their first block.
TEST(MakeBoundary, ThirtyFourCharactersAndNoSharedTick) {
    const std::string first = MakeBoundary();
    const std::string second = MakeBoundary();
    for (const std::string& b : {first, second}) {
        ASSERT_EQ(b.size(), 34u) << b;
        EXPECT_TRUE(IsUpperHex(b.substr(0, 8))) << b;
        EXPECT_EQ(b[8], '_') << b;
        EXPECT_TRUE(IsUpperHex(b.substr(9, 8))) << b;
        EXPECT_EQ(b.substr(17), "_Message_boundary") << b;
        // The second block, read as base-16, must not go above the bound written here.
        EXPECT_LE(std::stoul(b.substr(9, 8), nullptr, 16), 2147483646ul) << b;
    }
    EXPECT_NE(first.substr(0, 8), second.substr(0, 8));
}

// A fixed date lets the expected Date lines be built with the same FormatMailDate call.
class HeaderLines : public ::testing::Test {
protected:
    const TDateTime date_ = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
};

// WriteHeaderLines appends after what is already in the vector. It writes in a fixed order: From,
// To, Subject, Date, CC, Organization, MIME-Version, X-mailer, Message-ID, Reply-To, the three
// priority lines, then the custom headers. The accented From name and the subject with a colon
// become encoded words. The To list is joined with ", ", and Reply-To keeps only the bare address.
TEST_F(HeaderLines, EveryFieldInItsPlace) {
    TMessageHeader h;
    h.CharsetCode = TMimeChar::UTF_8;
    h.TargetCharset = TMimeChar::CP1252;
    h.From = Ansi("\"Loja São João\" <loja@exemplo.com.br>");
    h.ToList = {"\"Gerente\" <g@exemplo.com.br>", "f@exemplo.com.br"};
    h.CCList = {"c@exemplo.com.br"};
    h.Subject = Ansi("Nota: 12");
    h.Organization = Ansi("Comércio");
    h.Date = date_;
    h.XMailer = "Test Mailer";
    h.ReplyTo = "Suporte <suporte@exemplo.com.br>";
    // The blanks around the id are trimmed before the angle brackets are added.
    h.MessageID = "  id-1@exemplo  ";
    h.Priority = TMessPriority::MP_high;
    // The empty custom header is skipped rather than written as an empty line.
    h.CustomHeaders = {"X-First: 1", "", "X-Second: 2"};
    Lines out{"kept"};
    h.WriteHeaderLines(out);
    EXPECT_EQ(out, (Lines{
                       "kept",
                       "From: =?UTF-8?Q?Loja_S=C3=A3o_Jo=C3=A3o?= <loja@exemplo.com.br>",
                       "To: \"Gerente\" <g@exemplo.com.br>, f@exemplo.com.br",
                       "Subject: =?UTF-8?Q?Nota=3A_12?=",
                       "Date: " + FormatMailDate(date_),
                       "CC: c@exemplo.com.br",
                       "Organization: =?UTF-8?Q?Com=C3=A9rcio?=",
                       "MIME-Version: 1.0",
                       "X-mailer: Test Mailer",
                       "Message-ID: <id-1@exemplo>",
                       "Reply-To: suporte@exemplo.com.br",
                       "Priority: urgent",
                       "X-Priority: 1",
                       "X-MSMAIL-Priority: High",
                       "X-First: 1",
                       "X-Second: 2",
                   }));
}

// With only From and Date set, four lines come out, and X-mailer falls back to "Cancelamento de
// Notas". Unknown and normal priority add nothing. Low and high each add three lines with their
// own values.
TEST_F(HeaderLines, OptionalLinesAndPriorities) {
    struct Case {
        TMessPriority priority;
        Lines tail;
    };
    const Case cases[] = {
        {TMessPriority::MP_unknown, {}},
        {TMessPriority::MP_normal, {}},
        {TMessPriority::MP_low, {"Priority: non-urgent", "X-Priority: 5", "X-MSMAIL-Priority: low"}},
        {TMessPriority::MP_high, {"Priority: urgent", "X-Priority: 1", "X-MSMAIL-Priority: High"}},
    };
    for (const Case& c : cases) {
        TMessageHeader h;
        h.From = "a@x.com";
        h.Date = date_;
        h.Priority = c.priority;
        Lines out;
        h.WriteHeaderLines(out);
        Lines expected{"From: a@x.com", "Date: " + FormatMailDate(date_), "MIME-Version: 1.0",
                       "X-mailer: Cancelamento de Notas"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(out, expected) << static_cast<int>(c.priority);
    }
}

// A Date of 0 counts as unset. The first WriteHeaderLines stamps the current time, and the second
// keeps it, so both outputs match. Clear resets the fields but keeps both charset settings.
TEST_F(HeaderLines, DateIsStampedOnceAndClearedByClear) {
    TMessageHeader h;
    h.CharsetCode = TMimeChar::UTF_8;
    h.TargetCharset = TMimeChar::CP1252;
    const TDateTime before = Now();
    Lines first;
    h.WriteHeaderLines(first);
    // With the time counted in days, 1.0 / 86400 gives one second of slack on either side of the
    // clock readings.
    EXPECT_GE(h.Date, before - 1.0 / 86400);
    EXPECT_LE(h.Date, Now() + 1.0 / 86400);
    const TDateTime stamped = h.Date;
    Lines second;
    h.WriteHeaderLines(second);
    EXPECT_EQ(h.Date, stamped);
    EXPECT_EQ(first, second);

    h.Subject = "x";
    h.Priority = TMessPriority::MP_high;
    h.ToList = {"a@x.com"};
    h.Clear();
    EXPECT_EQ(h.Date, 0);
    EXPECT_EQ(h.Priority, TMessPriority::MP_unknown);
    EXPECT_TRUE(h.Subject.empty());
    EXPECT_TRUE(h.ToList.empty());
    EXPECT_EQ(h.CharsetCode, TMimeChar::UTF_8);  // the sets survive Clear
    EXPECT_EQ(h.TargetCharset, TMimeChar::CP1252);
}

// AddChildPart with no parent resets MessagePart, dropping its description and subparts, and
// returns it. AddMultipartPart appends under the given parent one level deeper. The new part gets
// a fresh 34-character boundary, the description "Multipart message" and already encoded headers.
// A child added under it sits at level 2.
TEST(MimeMessage, PartsAreAddedUnderTheirParents) {
    TMimeMessage m;
    m.MessagePart.Description = "old";
    m.MessagePart.NewSubPart();
    TMimePart* top = m.AddChildPart();
    EXPECT_EQ(top, &m.MessagePart);
    EXPECT_EQ(top->Description, "");
    EXPECT_EQ(top->SubPartCount(), 0);

    TMimePart* multi = m.AddMultipartPart("related", top);
    EXPECT_EQ(top->SubPartCount(), 1);
    EXPECT_EQ(&top->SubPart(0), multi);
    EXPECT_EQ(multi->SubLevel, 1);
    EXPECT_EQ(multi->Primary(), "Multipart");
    EXPECT_EQ(multi->PrimaryCode, TMimePrimary::MP_MULTIPART);
    EXPECT_EQ(multi->Description, "Multipart message");
    EXPECT_EQ(multi->Boundary.size(), 34u);
    EXPECT_EQ(multi->Headers, (Lines{"Content-type: Multipart/related; boundary=\"" + multi->Boundary + "\"",
                                     "Content-Description: Multipart message"}));
    TMimePart* child = m.AddChildPart(multi);
    EXPECT_EQ(child->SubLevel, 2);
    EXPECT_EQ(multi->SubPartCount(), 1);
}

// Encode writes the message header lines, then only the first of each content line from the part's
// headers. These are matched regardless of case and written in the order type, description,
// disposition, ID, transfer encoding. X-Other and the second Content-type are dropped. A blank
// line and the body follow.
TEST(MimeMessage, EncodeCarriesOneOfEachContentLineInAFixedOrder) {
    TMimeMessage m;
    m.Header.From = "a@x.com";
    m.Header.Date = EncodeDate(2024, 1, 1);
    m.MessagePart.SetPrimary("text");
    m.MessagePart.DecodedLines = "body";
    m.MessagePart.EncodeBody();
    // The header names mix cases on purpose, to show that the match ignores case and the kept line
    // is written as given.
    m.MessagePart.Headers = {"content-transfer-encoding: 7bit",
                             "X-Other: dropped",
                             "Content-ID: <i>",
                             "CONTENT-TYPE: text/plain",
                             "Content-type: second/ignored",
                             "Content-Disposition: inline",
                             "Content-Description: d"};
    m.Encode();
    EXPECT_EQ(m.Lines,
              (Lines{"From: a@x.com", "Date: " + FormatMailDate(m.Header.Date), "MIME-Version: 1.0",
                     "X-mailer: Cancelamento de Notas", "CONTENT-TYPE: text/plain", "Content-Description: d",
                     "Content-Disposition: inline", "Content-ID: <i>", "content-transfer-encoding: 7bit", "", "body"}));
    // Encoding again gives the same message.
    const Lines once = m.Lines;
    // A second Encode rebuilds Lines instead of appending to them, so the output is unchanged.
    m.Encode();
    EXPECT_EQ(m.Lines, once);

    m.Clear();
    EXPECT_TRUE(m.Lines.empty());
    EXPECT_TRUE(m.MessagePart.Headers.empty());
    EXPECT_EQ(m.Header.Date, 0);
}

// A sender name and a subject without a blank in hundreds of characters:
// the words are split, so every header line folds to 78 characters (a line
// over 998 would have the message refused).
TEST(Compose, LongNamesWithoutBlanksFoldWithinTheLineLimit) {
    // A 960-character sender name and a 2400-character subject, neither with a blank, must still
    // fold so that every line of the encoded message stays within 78 characters.
    test::Notice notice = test::CancellationNotice();
    notice.fromName.clear();
    for (int i = 0; i < 120; ++i) notice.fromName += "Comércio";
    TMimeMessage m;
    test::ComposeNotice(m, notice);
    std::string subject;
    for (int i = 0; i < 150; ++i) subject += "Cancelamento-ção";
    m.Header.Subject = Ansi(subject);
    m.Encode();
    bool sawSubject = false;
    for (const std::string& line : m.Lines) {
        EXPECT_LE(line.size(), 78u) << line;
        // rfind with position 0 works as a starts-with test. A bare "Subject:" line is also
        // accepted in case the value begins on a continuation line.
        sawSubject = sawSubject || line.rfind("Subject: ", 0) == 0 || line == "Subject:";
    }
    EXPECT_TRUE(sawSubject);
}

// Whatever the subject, its first encoded word starts on the "Subject:" line
// and that line is not folded again.
TEST(Compose, TheSubjectsFirstEncodedWordStaysOnItsLine) {
    // The subjects are one long word, a blank placed just past the room on the first line, a mix
    // of words and a single accented letter. Each must start its encoded word on the "Subject:"
    // line. That line must stay within 77 characters so it is not folded again.
    const std::string subjects[] = {
        std::string(200, 'a') + "ção",          // one long word
        "ção" + std::string(60, 'b') + " fim",  // a blank just past the room
        "Relatório: " + std::string(30, 'c') + " " + std::string(30, 'd') + " e mais",
        "ç",
    };
    for (const std::string& subject : subjects) {
        SCOPED_TRACE(subject);
        TMimeMessage m;
        test::ComposeNotice(m, test::CancellationNotice());
        m.Header.Subject = Ansi(subject);
        m.Encode();
        size_t at = 0;
        while (at < m.Lines.size() && m.Lines[at].rfind("Subject:", 0) != 0) ++at;
        ASSERT_LT(at, m.Lines.size());
        EXPECT_EQ(m.Lines[at].rfind("Subject: =?UTF-8?Q?", 0), 0u) << m.Lines[at];
        EXPECT_LE(m.Lines[at].size(), 77u) << m.Lines[at];
        // The scan stops at the first line that does not begin with a blank, which is the next
        // header or the blank line before the body.
        for (size_t next = at + 1; next < m.Lines.size() && m.Lines[next][0] == ' '; ++next)
            EXPECT_LE(m.Lines[next].size(), 78u) << m.Lines[next];
    }
}

// Extensions are matched regardless of case, and paths with either kind of slash work. The subtype
// is written as the table has it, as "ZIP" shows. An unknown extension, or a dot only in a
// directory name, gives application/octet-stream, classed as binary.
TEST(TypeFromFileExtension, KnownAndUnknownExtensions) {
    struct Case {
        const char* path;
        const char* primary;
        const char* secondary;
        TMimePrimary code;
    };
    const Case cases[] = {
        {"C:\\Relatorios\\venda.HTML", "text", "html", TMimePrimary::MP_TEXT},
        {"/tmp/nota.pdf", "application", "pdf", TMimePrimary::MP_BINARY},
        {"arquivo.zip", "application", "ZIP", TMimePrimary::MP_BINARY},
        {"foto.JPG", "image", "jpeg", TMimePrimary::MP_BINARY},
        {"mensagem.eml", "message", "rfc822", TMimePrimary::MP_MESSAGE},
        {"dados.xyz", "application", "octet-stream", TMimePrimary::MP_BINARY},
        {"pasta.v2/LEIAME", "application", "octet-stream", TMimePrimary::MP_BINARY},
    };
    for (const Case& c : cases) {
        TMimePart part;
        part.TypeFromFileExtension(c.path);
        EXPECT_EQ(part.Primary(), c.primary) << c.path;
        EXPECT_EQ(part.Secondary, c.secondary) << c.path;
        EXPECT_EQ(part.PrimaryCode, c.code) << c.path;
    }
}

}  // namespace
}  // namespace nota::test
