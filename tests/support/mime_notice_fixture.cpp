/*
 * Builds a sample cancellation notice and composes it into a TMimeMessage. The message is a
 * multipart/alternative whose plain part is followed by a multipart/related holding the HTML, and
 * every text part is base64 encoded. Texts are written in UTF-8 and converted with Ansi before
 * reaching the MIME classes. Json and IsoDate write the values the Python checker expects.
 * PythonReadsLines writes a message and its expectations to files, runs the checker and turns its
 * exit status and output into a gtest assertion.
 */
#include "support/mime_notice_fixture.h"

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "core/text.h"
#include "mail/mime/mail_date.h"

namespace nota::test {
namespace {

std::vector<std::string> ToAnsi(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    // Each UTF-8 entry is passed through Ansi, so the MIME classes receive the program's own 8-bit
    // texts.
    for (const std::string& s : utf8) out.push_back(Ansi(s));
    return out;
}

void AddTextPart(TMimeMessage& m, TMimePart* parent, const std::vector<std::string>& entries, const char* subtype,
                 const char* description) {
    TMimePart* part = m.AddChildPart(parent);
    // The content must be in place before EncodeBody, which runs after the charset and encoding
    // settings below are set.
    part->DecodedLines = RawContent(ToAnsi(entries));
    part->SetPrimary("text");
    part->Secondary = subtype;
    part->Description = description;
    part->Disposition = "inline";
    part->CharsetCode = TMimeChar::UTF_8;
    // This charset pair and ConvertCharset are set the same way as on the message header in
    // ComposeNotice.
    part->TargetCharset = TMimeChar::CP1252;
    part->ConvertCharset = true;
    part->SetEncoding("base64");
    part->EncodeBody();
    // Header lines are encoded last, once the content type, charset, disposition and encoding are
    // all known.
    part->EncodeHeaderLines();
}

}  // namespace

Notice CancellationNotice() {
    Notice n;
    n.fromName = "Loja Centro";
    n.fromAddress = "loja@exemplo.com.br";
    n.to = {"\"João Gerente\" <gerente@exemplo.com.br>", "\"Financeiro\" <financeiro@exemplo.com.br>"};
    // Some entries already end in CR LF. RawContent adds another after each entry, so those become
    // blank lines in the body.
    n.html = {
        "<html>\r\n<head>\r\n\r\n  <meta http-equiv=\"content-type\" content=\"text/html; "
        "charset=ISO-8859-1\">\r\n</head>\r\n<body text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n",
        "<p><b>A/C.: João Gerente</b></p>",
        "<p style=\"color:#000000; background-color:#e2fd03;\"><b>Informações de Cancelamento da Venda : "
        "14:35:20 - 05/03/2024</b></p>",
        "<table>"};
    // Each row holds a label, the opening value cell (with or without an alignment attribute) and
    // the value.
    const char* rows[][3] = {
        {"Nº Documento", "<td>", "1234"},
        {"Nome Cliente :", "<td align='rigth'>", "Maria Conceição"},
        {"Desc.Parcelas : ", "<td>", "3 x sem juros"},
        {"Data de Emissão : ", "<td>", "01/03/2024"},
        {"Valor Total Nota R$ :", "<td align='rigth'>", "1.234,50"},
        {"Valor da Parcela R$ :", "<td align='rigth'>", "411,50"},
        {"Nome do Usuario :", "<td>", "OPERADOR"},
    };
    for (const auto& row : rows)
        n.html.insert(n.html.end(), {"<tr>", "<th align='left'>", row[0], "</th>", row[1], row[2], "</td>", "</tr>"});
    n.html.insert(n.html.end(), {"</table>", "<br />", "</body>\r\n</html>\r\n"});
    // Empty entries and "\r\n" entries both give extra line breaks once RawContent appends CR LF
    // to each.
    n.text = {
        "A/C.: João Gerente\r\n",
        "",
        "Informações Cancelamento de Venda 14:35:20 - 05/03/2024\r\n",
        std::string(66, '-'),
        "Nome do Cliente .......................: Maria Conceição\r\n",
        "NºDocumento ...........................: 1234\r\n",
        "Parcelas ..............................: 3 x sem juros\r\n",
        "\r\n",
        "Data de Emissão .......................: 01/03/2024\r\n",
        "Valor Total Nota R$ .............,.....: 1.234,50\r\n",
        "Valor Parcela Nota R$ .............,.....: 411,50\r\n",
        "\r\n",
        "Nome do Usuario .......................: OPERADOR\r\n",
        "\r\n",
    };
    return n;
}

std::string RawContent(const std::vector<std::string>& entries) {
    std::string out;
    // Every entry gets CR LF, the last one included: {"a", "b"} gives "a\r\nb\r\n", and an empty
    // list gives "".
    for (const std::string& e : entries) out += e + "\r\n";
    return out;
}

void ComposeNotice(TMimeMessage& m, const Notice& n) {
    // Clear first, so composing into a used message does not keep its earlier parts or headers.
    m.Clear();
    m.Header.CharsetCode = TMimeChar::UTF_8;
    m.Header.TargetCharset = TMimeChar::CP1252;
    m.Header.Subject = "Cancelamento de Notas";
    m.Header.From = n.fromName.empty() ? n.fromAddress : Ansi("\"" + n.fromName + "\" <" + n.fromAddress + ">");
    m.Header.ToList = ToAnsi(n.to);
    m.Header.XMailer = "CancelamentoNota Mailer";
    m.Header.Priority = TMessPriority::MP_normal;

    TMimePart* top = m.AddMultipartPart("alternative");
    AddTextPart(m, top, n.text, "plain", "Message text");
    // The related part is a child of the alternative part, and it comes after the plain part,
    // which is the order a reader uses to prefer the HTML.
    TMimePart* related = m.AddMultipartPart("related", top);
    AddTextPart(m, related, n.html, "html", "HTML text");
    // Encode runs only after every part exists and is encoded.
    m.Encode();
}

std::string Json(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string IsoDate(TDateTime value) {
    const DateParts p = DecodeDateTime(value);
    const std::string zone = TimeZoneOffset();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%s:%s", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second, zone.substr(0, 3).c_str(), zone.substr(3).c_str());
    return buf;
}

::testing::AssertionResult PythonReadsLines(const std::vector<std::string>& lines, const std::string& expectedJson,
                                            const std::filesystem::path& dir) {
    const std::filesystem::path message = dir / "message.eml";
    const std::filesystem::path expected = dir / "expected.json";
    {
        std::ofstream out(message, std::ios::binary);
        for (const std::string& l : lines) out << l << "\r\n";
        std::ofstream(expected, std::ios::binary) << expectedJson;
    }
    const std::string command = std::string("\"") + NOTA_PYTHON3 + "\" \"" + NOTA_MIME_PYTHON_CHECK + "\" \"" +
                                message.string() + "\" \"" + expected.string() + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
    std::string output;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pclose(pipe);
    // Only a normal exit with status 0 passes. A crash, a signal or a non-zero exit all fail with
    // the captured output.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the Python reader disagrees:\n" << output;
}

}  // namespace nota::test
