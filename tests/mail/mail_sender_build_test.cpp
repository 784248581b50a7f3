// Building the message: header fields from the settings and the layout of
// the MIME tree for each mix of bodies and attachments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "mail/codecs/base64.h"
#include "mail/mail.h"
#include "mail/mime/mime.h"
#include "mail/transport/transport.h"
#include "support/mail_sender_fixture.h"

namespace nota::test {
namespace {

using test::Lines;

// Builds a lowercase "primary/secondary" label, and for a multipart part appends its children's
// labels in order, comma-separated, inside parentheses. For example, a mixed part holding a text
// body and a PNG gives "multipart/mixed(text/plain,image/png)". Recursion stops at any part that
// is not multipart.
std::string Structure(const TMimePart& part) {
    std::string kind = LowerCase(part.Primary() + "/" + part.Secondary);
    if (part.PrimaryCode != TMimePrimary::MP_MULTIPART) return kind;
    kind += "(";
    for (int i = 0; i < part.SubPartCount(); ++i) kind += (i ? "," : "") + Structure(part.SubPart(i));
    return kind + ")";
}

// Parts in tree order, multipart ones included.
void Flatten(TMimePart& part, std::vector<TMimePart*>& out) {
    // Each parent is pushed before its children, so the vector holds the parts in pre-order.
    out.push_back(&part);
    for (int i = 0; i < part.SubPartCount(); ++i) Flatten(part.SubPart(i), out);
}

TEST(MailSenderBuild, LayoutFollowsIsHtmlAndTheBodiesPresent) {
    // Each case sets IsHTML, chooses which bodies are filled and whether one attachment is added,
    // and gives the Structure string expected for the root part.
    struct Case {
        const char* name;
        bool isHtml;
        bool text, html, attachment;
        const char* structure;
    };
    // By this table, the alternative layout appears only when IsHTML is on and both bodies are
    // present, and the attachment then sits beside the HTML inside the related part. Every other
    // mix gives a multipart/mixed root. An HTML body with IsHTML off is left out, and so is the
    // HTML flag without an HTML body.
    const Case cases[] = {
        {"html with text", true, true, true, false, "multipart/alternative(text/plain,multipart/related(text/html))"},
        {"html with text and a file", true, true, true, true,
         "multipart/alternative(text/plain,multipart/related(text/html,image/png))"},
        {"html alone", true, false, true, false, "multipart/mixed(text/html)"},
        {"html alone and a file", true, false, true, true, "multipart/mixed(text/html,image/png)"},
        {"html body but IsHTML off", false, true, true, false, "multipart/mixed(text/plain)"},
        {"IsHTML on, text only", true, true, false, false, "multipart/mixed(text/plain)"},
        {"text and a file", false, true, false, true, "multipart/mixed(text/plain,image/png)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sender for each case, so no body or attachment carries over from the previous one.
        TMailSender mail;
        mail.From = "loja@loja.example";
        mail.IsHTML = c.isHtml;
        if (c.text) mail.TextBody = {"Venda cancelada."};
        if (c.html) mail.HtmlBody = {"<p>Venda cancelada.</p>"};
        if (c.attachment) {
            TMailAttachment& file = mail.Attachments.Add();
            file.FileName = "logo.png";
            file.Data = "\x89PNG";
        }
        // Only assembles the MIME tree; the last test in this file shows that no send stage runs.
        mail.BuildMessage();
        EXPECT_EQ(Structure(mail.MimeMessage().MessagePart), c.structure);
    }
}

TEST(MailSenderBuild, TextPartsAreSentInTheDefaultCharsetFromTheProgramsCharset) {
    TMailSender mail;
    mail.IsHTML = true;
    // The accented letters make any charset conversion show in the decoded bytes. The second entry
    // shows that each entry gets its own CR LF.
    mail.TextBody = {Ansi("Informações"), "linha 2"};
    mail.HtmlBody = {Ansi("<p>Informações</p>")};
    mail.BuildMessage();
    std::vector<TMimePart*> parts;
    // Flattening finds the text parts wherever the layout puts them, including the HTML part
    // nested inside the related part.
    Flatten(mail.MimeMessage().MessagePart, parts);
    int textParts = 0;
    for (TMimePart* part : parts) {
        // Multipart containers and attachments are skipped, so only the plain and HTML leaves are
        // checked.
        if (part->PrimaryCode != TMimePrimary::MP_TEXT) continue;
        ++textParts;
        SCOPED_TRACE(part->Secondary);
        // The description depends on the subtype: "Message text" for plain and "HTML text" for the
        // HTML part.
        EXPECT_EQ(part->Description, part->Secondary == "plain" ? "Message text" : "HTML text");
        EXPECT_EQ(part->Disposition, "inline");
        EXPECT_EQ(part->EncodingCode, TMimeEncoding::ME_BASE64);
        std::string body, decoded;
        // A base64 body can span several lines, so the lines are joined before decoding.
        for (const std::string& line : part->PartBody) body += line;
        ASSERT_TRUE(Base64Decode(body, decoded));
        // UTF-8 behind its byte-order mark, each entry followed by CR LF.
        EXPECT_EQ(decoded, part->Secondary == "plain" ? "\xEF\xBB\xBFInformações\r\nlinha 2\r\n"
                                                      : "\xEF\xBB\xBF<p>Informações</p>\r\n");
    }
    // Exactly two text leaves are expected, so a layout that drops either body fails here even if
    // every part visited above passed.
    EXPECT_EQ(textParts, 2);

    // With both sets the same, the text goes as it stands.
    TMailSender same;
    // The chained assignment sets both charsets to CP1252. With the two equal, the expected bytes
    // have no byte-order mark and no conversion.
    same.DefaultCharset = same.IDECharset = TMimeChar::CP1252;
    same.TextBody = {Ansi("Informações")};
    // IsHTML stays off and there is only a text body, so the layout is multipart/mixed(text/plain)
    // and SubPart(0) is the text part.
    same.BuildMessage();
    std::string decoded;
    // Only the first body line is decoded, which holds because this short text fits in one base64
    // line. at() throws if the body is empty.
    ASSERT_TRUE(Base64Decode(same.MimeMessage().MessagePart.SubPart(0).PartBody.at(0), decoded));
    EXPECT_EQ(decoded, Ansi("Informações") + "\r\n");
}

TEST(MailSenderBuild, AttachmentsCarryNameTypeDispositionAndTheContentIdTheHtmlUses) {
    TMailSender mail;
    mail.IsHTML = true;
    mail.TextBody = {"texto"};
    mail.HtmlBody = {"<img src=\"CID:Logo\">"};
    TMailAttachment& logo = mail.Attachments.Add();
    // The backslash path is expected to come back as "logo.png", and the slash path below as "nota
    // 77.pdf", so the directory is removed in both styles while the space is kept.
    logo.FileName = "C:\\Imagens\\logo.png";
    logo.Description = "logo";
    // The explicit length keeps the embedded CR LF and the two NUL bytes, which a plain literal
    // would cut short at the first NUL.
    logo.Data = std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    TMailAttachment& nota = mail.Attachments.Add();
    nota.FileName = "/var/notas/nota 77.pdf";
    nota.Description = "Nota 77";
    nota.Data = "%PDF-1.4";
    // Turning Inline off gives the disposition "attachment" and an empty content ID. The logo
    // keeps the default and is expected "inline".
    nota.Inline = false;
    mail.BuildMessage();

    // With IsHTML on, both bodies and attachments present, the root is
    // multipart/alternative(text/plain, multipart/related(...)), so SubPart(1) is the related
    // part.
    const TMimePart& related = mail.MimeMessage().MessagePart.SubPart(1);
    // The HTML part comes first, followed by the two attachments in the order they were added.
    ASSERT_EQ(related.SubPartCount(), 3);
    struct Want {
        const char* type;
        const char* fileName;
        const char* disposition;
        const char* contentId;
        std::string data;
    };
    const Want wants[] = {{"image/png", "logo.png", "inline", "logo", logo.Data},
                          {"application/pdf", "nota 77.pdf", "attachment", "", nota.Data}};
    for (int i = 0; i < 2; ++i) {
        // i + 1 skips the HTML part at index 0.
        const TMimePart& part = related.SubPart(i + 1);
        const Want& want = wants[i];
        SCOPED_TRACE(want.fileName);
        EXPECT_EQ(LowerCase(part.Primary() + "/" + part.Secondary), want.type);
        EXPECT_EQ(part.FileName, want.fileName);
        EXPECT_EQ(part.Disposition, want.disposition);
        EXPECT_EQ(part.ContentID, want.contentId);
        std::string body, decoded;
        for (const std::string& line : part.PartBody) body += line;
        ASSERT_TRUE(Base64Decode(body, decoded));
        EXPECT_EQ(decoded, want.data);  // bytes as they are, no charset conversion
    }
}

TEST(MailSenderBuild, HeaderFieldsComeFromTheSettings) {
    // The inputs are the sender name, the two receipt flags and the reply-to list. The
    // expectations are the From header, the custom header lines and the joined Reply-To.
    struct Case {
        const char* name;
        const char* fromName;
        bool reading, delivery;
        Lines replyTo;
        const char* from;
        Lines custom;
        const char* replyToHeader;
    };
    // A name of spaces only gives the bare address; a real name gives "Name" <address>. A reading
    // receipt adds Disposition-Notification-To and a delivery receipt adds Return-Receipt-To, both
    // placed before the existing custom header. Reply-to entries are joined with ';'. The three
    // odd entries are wrapped in quotes, with inner quotes doubled: say "oi" becomes "say ""oi""".
    const Case cases[] = {
        {"bare sender", "  ", false, false, {}, "loja@loja.example", {}, ""},
        {"named sender", "Loja Centro", false, false, {}, "\"Loja Centro\" <loja@loja.example>", {}, ""},
        {"both receipts",
         "Loja",
         true,
         true,
         {},
         "\"Loja\" <loja@loja.example>",
         {"Return-Receipt-To: \"Loja\" <loja@loja.example>",
          "Disposition-Notification-To: \"Loja\" <loja@loja.example>", "X-Loja: 1"},
         ""},
        {"read receipt",
         "",
         true,
         false,
         {},
         "loja@loja.example",
         {"Disposition-Notification-To: loja@loja.example", "X-Loja: 1"},
         ""},
        {"reply-to joined",
         "",
         false,
         false,
         {"a@loja.example", "b@loja.example"},
         "loja@loja.example",
         {},
         "a@loja.example;b@loja.example"},
        {"reply-to quoted",
         "",
         false,
         false,
         {"Ana <a@loja.example>", "say \"oi\"", "x;y"},
         "loja@loja.example",
         {},
         "\"Ana <a@loja.example>\";\"say \"\"oi\"\"\";\"x;y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMailSender mail;
        mail.From = "loja@loja.example";
        mail.FromName = c.fromName;
        mail.Subject = "Cancelamento de Notas";
        mail.ReadingConfirmation = c.reading;
        mail.DeliveryConfirmation = c.delivery;
        mail.ReplyToList = c.replyTo;
        // X-Loja is set only for cases that expect custom lines, which shows the receipt headers
        // being inserted ahead of it.
        if (!c.custom.empty()) mail.Header().CustomHeaders = {"X-Loja: 1"};
        mail.BuildMessage();
        const TMessageHeader& h = mail.Header();
        EXPECT_EQ(h.From, c.from);
        EXPECT_EQ(h.CustomHeaders, c.custom);
        EXPECT_EQ(h.ReplyTo, c.replyToHeader);
        EXPECT_EQ(h.Subject, "Cancelamento de Notas");
        // The mailer name and both charsets are the same in every case, whatever the settings.
        EXPECT_EQ(h.XMailer, "CancelamentoNota Mailer");
        EXPECT_EQ(h.CharsetCode, TMimeChar::UTF_8);
        EXPECT_EQ(h.TargetCharset, TMimeChar::CP1252);
        std::string joined;
        // The encoded message must equal the MIME lines, each followed by CR LF.
        for (const std::string& line : mail.MimeMessage().Lines) joined += line + "\r\n";
        EXPECT_EQ(mail.EncodedMessage(), joined);
    }
}

TEST(MailSenderBuild, ReportsItsStagesAndTouchesNoServer) {
    TMailSender mail;
    test::EventLog log;
    // Attached before the build, so every stage event is recorded.
    log.Attach(mail);
    mail.SetHost("");  // would fail a send; a build never looks
    mail.TextBody = {"x"};
    mail.BuildMessage();
    // Exactly these four events, in this order; no login or send stage follows a build.
    EXPECT_EQ(log.Texts(), (Lines{"before", "pmsStartProcess", "pmsConfigHeaders", "pmsAddingMimeParts"}));
    // Each event entry carries the sender that raised it.
    EXPECT_EQ(log.Entries().front().mail, &mail);
}

}  // namespace
}  // namespace nota::test
