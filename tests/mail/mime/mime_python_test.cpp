// Hands what we compose to Python's email package, an independent reader
// that mail clients share their rules with, and checks that it finds the
// same structure, headers and texts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/text.h"
#include "mail/mime/mail_date.h"
#include "support/mime_notice_fixture.h"

namespace nota::test {
namespace {

namespace fs = std::filesystem;
using test::IsoDate;
using test::Json;

// One leaf part as the Python reader is expected to report it; text holds the decoded text of a
// text part and bytesHex the raw content of any other part.
struct Leaf {
    std::string type, charset, disposition, description, filename;
    std::string text;      // UTF-8, for text parts
    std::string bytesHex;  // for the others
};

// Builds the expected "parts" array. Empty optional fields are left out of each object, and a leaf
// gets "bytes_hex" when bytesHex is set and "text" otherwise, so the two never appear together.
std::string PartsJson(const std::vector<Leaf>& leaves) {
    std::string out = "[";
    for (const Leaf& l : leaves) {
        // out holds only "[" until the first object is written, so a comma goes only between
        // objects.
        if (out.size() > 1) out += ",";
        out += "{\"type\":" + Json(l.type);
        if (!l.charset.empty()) out += ",\"charset\":" + Json(l.charset);
        if (!l.disposition.empty()) out += ",\"disposition\":" + Json(l.disposition);
        if (!l.description.empty()) out += ",\"description\":" + Json(l.description);
        if (!l.filename.empty()) out += ",\"filename\":" + Json(l.filename);
        out += l.bytesHex.empty() ? ",\"text\":" + Json(l.text) : ",\"bytes_hex\":" + Json(l.bytesHex);
        out += "}";
    }
    return out + "]";
}

// Writes lower-case hex, two digits per byte with the high nibble first: byte 10 becomes "0a" and
// byte 255 becomes "ff".
std::string Hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        // The cast keeps bytes above 127 from turning negative before the shift.
        out += kHex[static_cast<unsigned char>(ch) >> 4];
        out += kHex[static_cast<unsigned char>(ch) & 15];
    }
    return out;
}

class PythonReadsOurMail : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name joins the process id and the test name, so concurrent test processes,
        // and the tests within one run, each get their own folder.
        dir_ = fs::temp_directory_path() / ("nota_mime_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Removes the directory together with every file the check wrote into it.
    void TearDown() override { fs::remove_all(dir_); }

    ::testing::AssertionResult Check(const std::vector<std::string>& lines, const std::string& expectedJson) {
        // The whole comparison happens in the support helper; this only passes the per-test
        // directory along.
        return test::PythonReadsLines(lines, expectedJson, dir_);
    }

    fs::path dir_;
};

TEST_F(PythonReadsOurMail, TheCancellationNotice) {
    test::Notice notice = test::CancellationNotice();
    notice.fromName = "Comércio Conceição";
    TMimeMessage m;
    test::ComposeNotice(m, notice);

    // Both text bodies are expected back with a UTF-8 byte order mark ahead of the raw content.
    const std::string bom = "\xEF\xBB\xBF";
    // The HTML part is nested inside multipart/related beside the plain text. Addresses are [name,
    // address] pairs, the charset is expected in lower case, the date is compared through IsoDate
    // of the header's own date, and an empty defects list means the reader reported none.
    const std::string expected =
        "{\"structure\":\"multipart/alternative(text/plain,multipart/related(text/html))\","
        "\"headers\":{\"from\":[[" +
        Json("Comércio Conceição") +
        ",\"loja@exemplo.com.br\"]],"
        "\"to\":[[" +
        Json("João Gerente") +
        ",\"gerente@exemplo.com.br\"],[\"Financeiro\",\"financeiro@exemplo.com.br\"]],"
        "\"subject\":\"Cancelamento de Notas\",\"date\":" +
        Json(IsoDate(m.Header.Date)) +
        ","
        "\"mime-version\":\"1.0\",\"x-mailer\":\"CancelamentoNota Mailer\"},"
        "\"parts\":" +
        PartsJson({{"text/plain", "utf-8", "inline", "Message text", "", bom + test::RawContent(notice.text), ""},
                   {"text/html", "utf-8", "inline", "HTML text", "", bom + test::RawContent(notice.html), ""}}) +
        ",\"defects\":[]}";
    EXPECT_TRUE(Check(m.Lines, expected));
}

TEST_F(PythonReadsOurMail, QuotedPrintableEightBitAndAnAttachment) {
    TMimeMessage m;
    // The header and each part below set both a CharsetCode and a TargetCharset; a part's
    // CharsetCode is the charset the reader is expected to report for it, such as iso-8859-1 for
    // the quoted-printable part.
    m.Header.CharsetCode = TMimeChar::UTF_8;
    m.Header.TargetCharset = TMimeChar::CP1252;
    m.Header.From = "loja@exemplo.com.br";
    m.Header.ToList = {Ansi("\"Conceição\" <c@exemplo.com.br>")};
    // With its header name, the subject is longer than a 78-character line, and the reader must
    // still return exactly this text.
    const std::string subject =
        "Relatório de cancelamentos: vendas números 1234, 1235 e 1236 do período de março de 2024";
    m.Header.Subject = Ansi(subject);
    m.Header.XMailer = "Test";
    TMimePart* top = m.AddMultipartPart("mixed");

    // Long lines, an escape first, escapes at the cut points, a line of
    // exactly the limit, and an empty line.
    std::string cliente;
    for (int i = 0; i < 6; ++i) cliente += "cliente Conceição ";
    // Each entry covers one case from the comment above: an escape first, a long line with
    // accented words, a literal "=", a line of exactly 78 characters, an empty line, and an
    // accented start.
    const std::vector<std::string> qpLines = {"=" + std::string(100, 'a'),
                                              "Informações da venda: " + cliente + "fim",
                                              "Preço = R$ 10,00",
                                              std::string(78, 'x'),
                                              "",
                                              "última"};
    TMimePart* qp = m.AddChildPart(top);
    qp->SetPrimary("text");
    qp->SetEncoding("quoted-printable");
    qp->CharsetCode = TMimeChar::ISO_8859_1;
    qp->TargetCharset = TMimeChar::CP1252;
    std::string qpUtf8;
    for (const std::string& l : qpLines) {
        qp->DecodedLines += Ansi(l) + "\r\n";
        // The expected text joins the lines with CR LF and has no line end after the last line,
        // although the body given to the part ends with one.
        qpUtf8 += (qpUtf8.empty() ? "" : "\r\n") + l;
    }
    // Each part encodes its body and header lines right after it is filled in; m.Encode at the end
    // builds the message lines from the finished parts.
    qp->EncodeBody();
    qp->EncodeHeaderLines();

    TMimePart* eight = m.AddChildPart(top);
    eight->SetPrimary("text");
    eight->SetEncoding("8bit");
    eight->CharsetCode = TMimeChar::UTF_8;
    eight->TargetCharset = TMimeChar::CP1252;
    eight->DecodedLines = Ansi("Emissão em 8 bits\r\n");
    eight->EncodeBody();
    eight->EncodeHeaderLines();

    std::string pdf;
    // Every byte value from 0 to 255 appears once, so any byte altered by encoding or charset
    // handling shows up in the hex comparison.
    for (int b = 0; b < 256; ++b) pdf += static_cast<char>(b);
    TMimePart* file = m.AddChildPart(top);
    // The type comes from the path's extension, and the expected structure lists it as
    // application/pdf; the path itself is not used as the file name.
    file->TypeFromFileExtension("C:\\Notas\\nota fiscal.pdf");
    // The file name, including its space, must come back unchanged from the reader.
    file->FileName = "nota fiscal.pdf";
    file->Disposition = "attachment";
    file->Description = "Nota";
    file->SetEncoding("base64");
    file->ConvertCharset = false;
    file->DecodedLines = pdf;
    file->EncodeBody();
    file->EncodeHeaderLines();
    m.Encode();

    // The From header has no display name, so an empty name is expected beside the address. The
    // attachment is compared only by its bytes, with no text.
    const std::string expected =
        "{\"structure\":\"multipart/mixed(text/plain,text/plain,application/pdf)\","
        "\"headers\":{\"from\":[[\"\",\"loja@exemplo.com.br\"]],\"to\":[[" +
        Json("Conceição") + ",\"c@exemplo.com.br\"]],\"subject\":" + Json(subject) +
        ",\"date\":" + Json(IsoDate(m.Header.Date)) +
        ",\"mime-version\":\"1.0\",\"x-mailer\":\"Test\"},"
        "\"parts\":" +
        PartsJson({{"text/plain", "iso-8859-1", "", "", "", qpUtf8, ""},
                   {"text/plain", "utf-8", "", "", "",
                    "\xEF\xBB\xBF"
                    "Emissão em 8 bits",
                    ""},
                   {"application/pdf", "", "attachment", "Nota", "nota fiscal.pdf", "", Hex(pdf)}}) +
        ",\"defects\":[]}";
    EXPECT_TRUE(Check(m.Lines, expected));
}

// A subject whose first word is too long to share a line with "Subject: "
// once encoded: the word must still start on the header's own line, or
// readers take the value as starting with a blank.
TEST_F(PythonReadsOurMail, SubjectsWithALongFirstWordStartOnTheSubjectLine) {
    const std::string accented = "Conceição-Extraordinária-Liquidação-de-Inverno-Promoção";
    const std::string subjects[] = {
        accented,
        accented + " e mais palavras " + accented,
        "Vendas: " + accented,
    };
    // The subjects are a single long word, long words with shorter ones between them, and a short
    // word followed by a long one.
    for (const std::string& subject : subjects) {
        SCOPED_TRACE(subject);
        test::Notice notice = test::CancellationNotice();
        TMimeMessage m;
        test::ComposeNotice(m, notice);
        // The subject is replaced after the fixture has composed the message, so m.Encode runs
        // again to rebuild Lines with it.
        m.Header.Subject = Ansi(subject);
        m.Encode();

        size_t at = 0;
        while (at < m.Lines.size() && m.Lines[at].rfind("Subject:", 0) != 0) ++at;
        ASSERT_LT(at, m.Lines.size());
        // A line holding only "Subject: " would mean the encoded first word was pushed onto the
        // continuation line.
        EXPECT_GT(m.Lines[at].size(), std::string("Subject: ").size()) << "the value moved to the next line";

        // Only headers and defects are listed here, and the subject must come back decoded to
        // exactly the text that was set.
        const std::string expected =
            "{\"headers\":{\"from\":[[\"Loja Centro\",\"loja@exemplo.com.br\"]],"
            "\"to\":[[" +
            Json("João Gerente") +
            ",\"gerente@exemplo.com.br\"],[\"Financeiro\",\"financeiro@exemplo.com.br\"]],"
            "\"subject\":" +
            Json(subject) + ",\"date\":" + Json(IsoDate(m.Header.Date)) +
            ","
            "\"mime-version\":\"1.0\",\"x-mailer\":\"CancelamentoNota Mailer\"},\"defects\":[]}";
        EXPECT_TRUE(Check(m.Lines, expected));
    }
}

}  // namespace
}  // namespace nota::test
