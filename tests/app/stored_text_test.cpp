// Text from the database and the settings placed into paper and notices:
// control bytes never pass (a receipt printer runs them as commands), every
// other byte does. The receipt itself is checked byte for byte through
// nota-reprint's printer stream, where the engine's own codes must remain.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/cancellation_notice.h"
#include "app/printable_text.h"
#include "app/process_log.h"
#include "app/settings.h"
#include "core/locale.h"
#include "mail/mail_sender.h"

namespace nota::test {
namespace {

bool HasControlByte(const std::string& s, const std::string& allowedTail = {}) {
    std::string body = s;
    if (!allowedTail.empty() && body.size() >= allowedTail.size() &&
        body.compare(body.size() - allowedTail.size(), allowedTail.size(), allowedTail) == 0)
        body.resize(body.size() - allowedTail.size());
    for (unsigned char c : body)
        if (c < 32 || c == 127) return true;
    return false;
}

TEST(PrintableText, DropsControlBytesAndKeepsEveryOtherByte) {
    struct Case {
        std::string stored, printed;
    };
    const Case cases[] = {
        {"CANETA AZUL", "CANETA AZUL"},
        {std::string("GAVETA\x1bp\x00\x19\xfa", 11), "GAVETAp\xfa"},  // ESC p 0 25 250: the drawer kick
        {std::string("A\0B", 3), "AB"},
        {"LINHA\r\nNOVA\x0c", "LINHANOVA"},
        {"\x7f\x1f\x01", ""},
        {"Conce\xe7\xe3o \x80 \xa0\xff", "Conce\xe7\xe3o \x80 \xa0\xff"},  // Windows-1252 letters and signs
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableText(c.stored), c.printed) << c.stored;
}

// Both notice bodies carry the stored values as text: a line break or an
// escape in a customer, plan or contact name adds nothing of its own.
TEST(PrintableText, NoticeBodiesCarryStoredValuesAsText) {
    SetFormatSettings(BrazilianFormatSettings());
    TAdminSettings settings;
    settings.Email1 = "gerente@loja.test";
    settings.Contato1 = "GER\x1b@ENTE\r\nBcc: x@y";
    TNoticeValues values;
    values.Sale = 77;
    values.SaleNumber = "77";
    values.Customer = "ANA\r\n\r\n<b>FALSO</b>\x07";
    values.Plan = "2X\x0c\x1bp";
    values.IssueDate = "05/03/2024";
    values.Total = "10,00";
    values.Installment = "5,00";
    for (const TNoticeKind kind : {TNoticeKind::Cancellation, TNoticeKind::Deletion}) {
        TMailSender mail;
        ComposeNotice(mail, kind, values, {settings, "LOJA", "MARIA"});
        std::string text, html;
        for (const std::string& line : mail.TextBody) {
            EXPECT_FALSE(HasControlByte(line, "\r\n")) << line;
            text += line;
        }
        for (const std::string& line : mail.HtmlBody) html += line;
        EXPECT_NE(text.find("Nome do Cliente .......................: ANA<b>FALSO</b>\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Parcelas ..............................: 2Xp\r\n"), std::string::npos) << text;
        EXPECT_NE(html.find("<td align='rigth'>ANA&lt;b&gt;FALSO&lt;/b&gt;</td>"), std::string::npos) << html;
        EXPECT_NE(html.find("<td>2Xp</td>"), std::string::npos) << html;
        if (kind == TNoticeKind::Cancellation) {
            EXPECT_EQ(text.rfind("A/C.: GER@ENTEBcc: x@y\r\n", 0), 0u) << text;
            EXPECT_NE(html.find("<p><b>A/C.: GER@ENTEBcc: x@y</b></p>"), std::string::npos) << html;
        }
    }
}

// The daily log names sales, customers and amounts: not for every account
// on the machine.
TEST(ProcessLog, FilesAreCreatedForOwnerAndGroupOnly) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("log_mode_" + std::to_string(::getpid()));
    const mode_t previous = ::umask(002);  // even where new files would be group-writable
    {
        TProcessLog log(dir.string());
        log.Add("Email enviado com sucesso - Cancelamento de Notas");
        log.Add("segunda linha");
        struct stat st;
        ASSERT_EQ(::stat(log.FileFor(Now()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    ::umask(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nota::test
