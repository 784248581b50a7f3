// The mail component against a real mail server: the private Exim of
// scripts/mta.sh (STARTTLS and implicit TLS, a login, Maildir). Each message
// that arrives is read back with Python's email package, and Exim's log is
// read for what a strict relay grumbles about (no Message-ID, header syntax,
// a transaction broken off).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/cancellation_notice.h"
#include "app/process_log.h"
#include "app/settings.h"
#include "db/connection.h"
#include "core/text.h"
#include "mail/mail.h"
#include "mail/transport/transport.h"
#include "support/mime_notice_fixture.h"
#include "support/mta_settings.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using namespace std::chrono_literals;

// SetUp reads the server settings and stops the test when the environment does not supply them.
// Prepare aims a sender at the server and hooks its socket, Send runs it, and SessionLog with
// Count inspects the server's log lines for the connection Prepare's hook recorded.
class MailMta : public ::testing::Test {
protected:
    void SetUp() override {
        mta_ = MtaSettings::Read();
        ASSERT_TRUE(mta_.FromEnvironment) << kMtaSettingsMissing;
    }

    // A component aimed at the server: implicit TLS and the fixed login,
    // one recipient.
    void Prepare(TMailSender& mail, const std::string& subject) {
        // connects_ is reset for each prepared sender, so a test counts only that sender's
        // connections.
        connects_ = 0;
        mail.SetHost(mta_.Host);
        mail.SetPort(mta_.TlsPort);
        mail.SetSSL(true);
        mail.SetUsername(mta_.User);
        mail.SetPassword(mta_.Password);
        mail.TimeOut = 10000;
        mail.From = "avisos@loja.test";
        mail.FromName = "Avisos";
        mail.Subject = subject;
        mail.AddRecipient("gerente@loja.test", "Gerente");
        mail.TextBody = {"Nota 77 cancelada."};
        // The hook ignores every reason but HR_Connect. It counts connections for retry checks and
        // keeps the local port, which SessionLog uses to find this session in the server's log.
        mail.Smtp().Sock().OnStatus = [this](TBlockingSocket& sock, THookSocketReason reason, const std::string&) {
            if (reason != HR_Connect) return;
            ++connects_;
            localPort_ = sock.GetLocalSinPort();
        };
    }

    // Sends in the calling thread; the exception's message, or "(no error)".
    std::string Send(TMailSender& mail) {
        return ErrorOf([&] { mail.SendMail(false); });
    }

    // Exim's log lines about the session from our last connection, once it
    // has ended.
    std::vector<std::string> SessionLog() {
        // The tag matches the client port right after the bracketed address. The trailing space
        // keeps port 1234 from matching a line for 12345.
        const std::string tag = "]:" + std::to_string(localPort_) + " ";
        std::vector<std::string> lines;
        // The whole log is reread up to 100 times, 50 ms apart, about five seconds in all, until a
        // line of this session says "closed by QUIT" or "lost". If neither appears, the lines
        // found so far are returned anyway.
        for (int i = 0; i < 100; ++i) {
            lines.clear();
            bool ended = false;
            std::ifstream in(mta_.MainLog());
            for (std::string line; std::getline(in, line);) {
                if (line.find(tag) == std::string::npos) continue;
                lines.push_back(line);
                ended =
                    ended || line.find("closed by QUIT") != std::string::npos || line.find("lost") != std::string::npos;
            }
            if (ended) break;
            std::this_thread::sleep_for(50ms);
        }
        return lines;
    }

    // Each line counts at most once, however often it contains the text.
    static int Count(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    MtaSettings mta_;
    int connects_ = 0;
    int localPort_ = 0;
};

// The fingerprint of the server's certificate, as `openssl x509` gives it.
std::string OpensslFingerprint(const std::string& pem) {
    // The path is put in single quotes for the shell. At most 255 bytes of output are read, and
    // empty text comes back if popen fails or no "=" is found.
    FILE* pipe = popen(("openssl x509 -noout -fingerprint -sha256 -in '" + pem + "'").c_str(), "r");
    if (pipe == nullptr) return "";
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, pipe);
    pclose(pipe);
    std::string line(buf, n);  // "sha256 Fingerprint=AB:CD:..."
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return "";
    std::string out = "sha256:";
    // Only hex digits are kept, lowercased, so "AB:CD" becomes "abcd" and the result is "sha256:"
    // followed by 64 digits.
    for (char c : line.substr(eq + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
    return out;
}

TEST_F(MailMta, TheProgramsNoticeReachesEveryContactAndReadsWithoutDefects) {
    TAdminSettings settings;
    settings.SmtpHost = mta_.Host;
    settings.PortaEmail = mta_.TlsPort;
    settings.Ssl = true;
    settings.Tls = false;
    settings.SmtpRemetente = "avisos@loja.test";
    settings.SmtpUsuario = mta_.User;
    settings.SmtpSenha = mta_.Password;
    settings.SmtpTimeout = 10;
    settings.Email1 = "gerente@loja.test";
    // Ansi gives the 8-bit text the settings hold; the delivered message is compared with plain
    // UTF-8 text in the expectation.
    settings.Contato1 = Ansi("João Gerente");
    // A store that typed two addresses, one with its own name, in one field.
    settings.Email2 = Ansi("Financeiro Ação <financeiro@loja.test>; auditor@loja.test");
    settings.Contato2 = Ansi("Conceição");
    TNoticeValues values;
    values.Sale = 77;
    values.SaleNumber = "77";
    values.Customer = Ansi("Maria Conceição");
    values.Plan = "3 x sem juros";
    values.IssueDate = "01/03/2024";
    values.Total = "1.234,50";
    values.Installment = "411,50";
    TMailSender mail;
    ComposeNotice(mail, TNoticeKind::Cancellation, values,
                  TNoticeContext{settings, Ansi("Loja São José \"Centro\""), "MARIA"});
    // Prepare is not used here, so this hook only keeps the local port, and connects_ is not
    // counted.
    mail.Smtp().Sock().OnStatus = [this](TBlockingSocket& sock, THookSocketReason reason, const std::string&) {
        if (reason == HR_Connect) localPort_ = sock.GetLocalSinPort();
    };

    ASSERT_EQ(Send(mail), "(no error)");
    EXPECT_EQ(mail.LoginProblem(), "");
    // MtaDelivered checks the delivered message against JSON holding the From and To name-address
    // pairs, the subject and the envelope recipients; all three addresses must be in the envelope.
    EXPECT_TRUE(
        MtaDelivered(mta_, mail.MessageID(), localPort_,
                     "{\"from\":[[" + Json("Loja São José \"Centro\"") +
                         ",\"avisos@loja.test\"]],"
                         "\"to\":[[" +
                         Json("João Gerente") + ",\"gerente@loja.test\"],[" + Json("Conceição") +
                         ",\"financeiro@loja.test\"],[\"\",\"auditor@loja.test\"]],"
                         "\"subject\":\"Cancelamento de Notas\","
                         "\"envelope_to\":[\"gerente@loja.test\",\"financeiro@loja.test\",\"auditor@loja.test\"]}"));
}

TEST_F(MailMta, EachFaultAReaderOrRelayWouldSeeIsGone) {
    struct Case {
        const char* name;
        void (*setUp)(TMailSender& mail, const MtaSettings& mta);
        std::string to;  // the "to" list of the expectation
    };
    const Case cases[] = {
        {"STARTTLS and an accented sender",
         [](TMailSender& m, const MtaSettings& mta) {
             // STARTTLS needs the plain port, not the implicit-TLS one Prepare chose.
             m.SetSSL(false);
             m.SetTLS(true);
             m.SetPort(mta.Port);
             m.FromName = Ansi("Loja São José");
         },
         "[[\"Gerente\",\"gerente@loja.test\"]]"},
        // EHLO CAIXA_01 is answered with 501 by a relay that checks it.
        {"a host name that is not a domain",
         [](TMailSender& m, const MtaSettings&) { m.Smtp().SystemName = "CAIXA_01"; },
         "[[\"Gerente\",\"gerente@loja.test\"]]"},
        {"a contact name with a comma and a dot",
         [](TMailSender& m, const MtaSettings&) {
             // Clearing ToList leaves one recipient, whose name holds a comma, a dot and
             // parentheses that must be quoted.
             m.Header().ToList.clear();
             m.AddRecipient("gerente@loja.test", "Silva, A. (Gerente)");
         },
         "[[\"Silva, A. (Gerente)\",\"gerente@loja.test\"]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMailSender mail;
        Prepare(mail, c.name);
        c.setUp(mail, mta_);
        ASSERT_EQ(Send(mail), "(no error)");
        // FromName is held as 8-bit text, so it is turned into UTF-8 before going into the JSON.
        std::string from = "[[" + Json(Cp1252ToUtf8(mail.FromName)) + ",\"avisos@loja.test\"]]";
        EXPECT_TRUE(MtaDelivered(mta_, mail.MessageID(), localPort_,
                                 "{\"from\":" + from + ",\"to\":" + c.to + ",\"subject\":" + Json(c.name) +
                                     ",\"envelope_to\":[\"gerente@loja.test\"]}"));
    }
}

TEST_F(MailMta, AWrongPasswordIsNamedWhereverItSurfaces) {
    // A relay that requires the login refuses the recipient: the message
    // says why.
    TMailSender required;
    Prepare(required, "wrong password, login required");
    required.SetPassword("errada");
    const std::string failure = Send(required);
    // rfind(..., 0) == 0 tests for a prefix: the failure must begin with the send error followed
    // by the login refusal.
    EXPECT_EQ(failure.rfind("SMTP Error: Unable to send MailTo.\r\nlogin refused: 535", 0), 0u) << failure;
    // The message also carries the 550 the server gave the recipient, so both causes are visible.
    EXPECT_NE(failure.find("550 authentication required"), std::string::npos) << failure;
    EXPECT_EQ(required.LoginProblem().rfind("login refused: 535 ", 0), 0u) << required.LoginProblem();
    const std::vector<std::string> log = SessionLog();
    EXPECT_EQ(Count(log, "rejected RCPT <gerente@loja.test>"), 1) << "a 550 is not asked again";
    // The session ends with QUIT and not with a transaction broken off.
    EXPECT_EQ(Count(log, "closed by QUIT"), 1);
    EXPECT_EQ(Count(log, "incomplete transaction"), 0);

    // A relay that takes mail anyway delivers it; the component says the
    // login was refused.
    TMailSender open;
    Prepare(open, "wrong password, open relay");
    open.SetSSL(false);
    // OpenPort takes mail without a login and without TLS.
    open.SetPort(mta_.OpenPort);
    open.SetPassword("errada");
    EXPECT_EQ(Send(open), "(no error)");
    EXPECT_EQ(open.LoginProblem().rfind("login refused: 535 ", 0), 0u) << open.LoginProblem();
    // The password went over a connection without TLS, and the sender reports it.
    EXPECT_TRUE(open.LoginWithoutTls());
}

TEST_F(MailMta, APermanentRefusalIsFinalAndTheSessionEndsWithQuit) {
    TMailSender mail;
    Prepare(mail, "refused recipient");
    mail.AddRecipient("recusado@loja.test", "");
    const std::string failure = Send(mail);
    // The whole send fails on the one refused recipient, and the error carries the server's 550
    // text.
    EXPECT_EQ(failure, "SMTP Error: Unable to send MailTo.\r\n550 mailbox unavailable");
    const std::vector<std::string> log = SessionLog();
    EXPECT_EQ(Count(log, "rejected RCPT <recusado@loja.test>"), 1);
    EXPECT_EQ(Count(log, "closed by QUIT"), 1);
    EXPECT_EQ(Count(log, "incomplete transaction"), 0);
}

TEST_F(MailMta, StartTlsAgainstAnImplicitTlsPortGivesUpAfterOneWaitWithAHint) {
    TMailSender mail;
    Prepare(mail, "wrong port");
    mail.SetSSL(false);
    mail.SetTLS(true);  // on the port that expects TLS from the first byte
    // A short timeout keeps the one wait on the wrong port brief.
    mail.TimeOut = 1500;
    const std::string failure = Send(mail);
    EXPECT_NE(failure.find("the port may expect TLS from the first byte (SSL=1)"), std::string::npos) << failure;
    EXPECT_EQ(connects_, 1) << "a second wait would be as long as the first";
}

TEST_F(MailMta, TheServerNameTravelsAsSniAndPicksTheCertificateName) {
    struct Case {
        const char* name;
        std::string host, sni, seen;
    };
    const Case cases[] = {
        {"the host's name", "localhost", "", "SNI=localhost"},
        {"a configured name", "127.0.0.1", "mail2.nota.test", "SNI=mail2.nota.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMailSender mail;
        Prepare(mail, c.name);
        // The host is either a name, which becomes the SNI when none is set, or an address, where
        // only the configured SNI gives a name.
        mail.SetHost(c.host);
        mail.SetSNIHost(c.sni);
        mail.SetVerifyCert(true);
        mail.SetCAFile(mta_.Ca);
        ASSERT_EQ(Send(mail), "(no error)");
        // With SetVerifyCert and the server's CA file, the certificate is checked.
        EXPECT_FALSE(mail.CertificateUnchecked());
        EXPECT_EQ(Count(SessionLog(), c.seen), 1);
    }
}

TEST_F(MailMta, APinnedCertificateIsTheOnlyOneAccepted) {
    const std::string fingerprint = OpensslFingerprint(mta_.Ca);
    // 7 characters of "sha256:" plus 64 hex digits of a SHA-256 digest.
    ASSERT_EQ(fingerprint.size(), 7u + 64u) << fingerprint;

    TMailSender unchecked;
    Prepare(unchecked, "unchecked");
    ASSERT_EQ(Send(unchecked), "(no error)");
    EXPECT_TRUE(unchecked.CertificateUnchecked());
    // Even without a check the fingerprint is reported, in the same lowercase form
    // OpensslFingerprint builds.
    EXPECT_EQ(unchecked.CertificateFingerprint(), fingerprint) << "shown, to be copied into the pin";

    TMailSender pinned;
    Prepare(pinned, "pinned");
    std::string upper;  // as `openssl x509 -fingerprint` prints it
    // The pin is rewritten as uppercase colon-separated pairs after the 7-character prefix, so the
    // test also shows that this spelling is accepted.
    for (size_t i = 7; i < fingerprint.size(); i += 2)
        upper += (upper.empty() ? "" : ":") + UpperCase(fingerprint.substr(i, 2));
    pinned.SetCertificatePin("sha256:" + upper);
    EXPECT_EQ(Send(pinned), "(no error)");
    EXPECT_FALSE(pinned.CertificateUnchecked());

    TMailSender wrong;
    Prepare(wrong, "wrong pin");
    // 64 zeros match no certificate, so the handshake must fail.
    wrong.SetCertificatePin("sha256:" + std::string(64, '0'));
    const std::string failure = Send(wrong);
    EXPECT_NE(failure.find("the server's certificate " + fingerprint + " is not the pinned"), std::string::npos)
        << failure;
    EXPECT_EQ(connects_, 3) << "pinning fails the handshake; the login is tried Attempts times";
}

// The program's log says what a store must know about its relay: a refused
// password on every notice, a weak set-up once per run, with the
// certificate's fingerprint ready to be copied into SMTPCERTIFICADO.
TEST_F(MailMta, TheProcessLogNamesARefusedLoginAndWarnsOncePerRun) {
    // The process id in the file name keeps parallel runs apart, and OnLine collects each logged
    // line as UTF-8.
    TProcessLog log(::testing::TempDir() + "nota_mta_log_" + std::to_string(getpid()));
    std::vector<std::string> lines;
    log.OnLine = [&](const AnsiString& line) { lines.push_back(Cp1252ToUtf8(line)); };
    TMyConnection unused;  // the stages logged here write nothing to the database
    // Each call composes one notice. Only the pmsStartSends status reaches NoticeStatus, the stage
    // that writes these warnings.
    const auto send = [&](const std::string& port, bool ssl, const std::string& password) {
        TAdminSettings settings;
        settings.SmtpHost = mta_.Host;
        settings.PortaEmail = port;
        settings.Ssl = ssl;
        settings.Tls = false;
        settings.SmtpRemetente = "avisos@loja.test";
        settings.SmtpUsuario = mta_.User;
        settings.SmtpSenha = password;
        settings.SmtpTimeout = 10;
        settings.Email1 = "gerente@loja.test";
        TNoticeValues values;
        values.Sale = 78;
        values.SaleNumber = "78";
        TMailSender mail;
        ComposeNotice(mail, TNoticeKind::Cancellation, values, TNoticeContext{settings, "Loja", "MARIA"});
        mail.OnMailProcess = [&](TMailSender& m, TMailStatus status) {
            if (status == pmsStartSends) NoticeStatus(m, status, unused, log);
        };
        EXPECT_EQ(Send(mail), "(no error)");
    };
    // Two runs of two sends each: the open relay with a wrong password, then TLS with the right
    // one.
    for (int run = 0; run < 2; ++run) {
        send(mta_.OpenPort, false, "errada");
        send(mta_.TlsPort, true, mta_.Password);
    }
    const std::string fingerprint = OpensslFingerprint(mta_.Ca);
    // The refused login is logged on each of its two sends, while the plain-text password and the
    // unchecked certificate are each warned about only once across both runs.
    EXPECT_EQ(Count(lines, "Aviso do email - login refused: 535 "), 2);
    EXPECT_EQ(Count(lines, "Aviso: a senha do email foi enviada sem TLS"), 1);
    EXPECT_EQ(Count(lines, "Aviso: o certificado do servidor de email não foi verificado (" + fingerprint +
                               "); para aceitar só este: SMTPCERTIFICADO=" + fingerprint + " em [CANCELAMENTO]"),
              1);
}

}  // namespace
}  // namespace nota::test
