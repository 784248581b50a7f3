#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/app_context.h"
#include "app/settings.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFormatSettings(BrazilianFormatSettings());
        path_ = ::testing::TempDir() + "Admin_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".ini";
    }
    void TearDown() override { std::remove(path_.c_str()); }
    TAdminSettings Load(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        return ReadAdminSettings(path_);
    }
    std::string path_;
};

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
    const TAdminSettings s = ReadAdminSettings("/nonexistent/Admin.ini");
    EXPECT_EQ(s.PortaServidor, 0);
    EXPECT_EQ(s.Servidor, "");
    EXPECT_EQ(s.Banco, "");
    EXPECT_EQ(s.Troco, 0);
    EXPECT_EQ(s.TipoImpressao, "A");
    EXPECT_EQ(s.NumCaixa, "001");
    EXPECT_EQ(s.EnviaEmail, "S");
    EXPECT_EQ(s.Email1, "");
    EXPECT_EQ(s.Email2, "");
    EXPECT_EQ(s.Email3, "");
    EXPECT_EQ(s.Contato1, "");
    EXPECT_EQ(s.RelatorioProdutosVendidos, "S");
    EXPECT_EQ(s.RelatorioMinimo, "S");
    EXPECT_EQ(s.RelatorioVendasVendedor, "S");
    EXPECT_EQ(s.EntradaProdutos, "S");
    EXPECT_EQ(s.PortaEmail, "465");
    EXPECT_TRUE(s.Ssl);
    EXPECT_TRUE(s.Tls);
    EXPECT_EQ(s.SmtpTimeout, 60);
    EXPECT_FALSE(s.SmtpVerificar);
}

TEST_F(SettingsTest, FullFile) {
    const TAdminSettings s = Load(
        "[LOCAL]\r\nPORTA=3306\r\nSERVIDOR=192.168.0.10\r\nBANCO=loja\r\nTROCO=1,50\r\n"
        "IMPRIMIR=B\r\nnumcaixa=002\r\n"
        "[LOJA]\r\nSERVIDOR=ignored\r\n"
        "[GERAL]\r\nEMAIL1=a@x.com\r\nCONTATO1=Jo\xE3o\r\nEMAIL2=b@x.com\r\nCONTATO2=\"Maria\"\r\n"
        "EMAIL3=c@x.com\r\nCONTATO3=Ana\r\nPORTA=587\r\nSSL=0\r\nENVIAEMAIL=N\r\n");
    EXPECT_EQ(s.PortaServidor, 3306);
    EXPECT_EQ(s.Servidor, "192.168.0.10");
    EXPECT_EQ(s.Banco, "loja");
    EXPECT_DOUBLE_EQ(s.Troco, 1.5);
    EXPECT_EQ(s.TipoImpressao, "B");
    EXPECT_EQ(s.NumCaixa, "002");
    EXPECT_EQ(s.Email1, "a@x.com");
    EXPECT_EQ(s.Contato1, "Jo\xE3o");
    EXPECT_EQ(s.Contato2, "Maria");
    EXPECT_EQ(s.Email3, "c@x.com");
    EXPECT_EQ(s.EnviaEmail, "N");
    EXPECT_EQ(s.PortaEmail, "587");
    EXPECT_FALSE(s.Ssl);
    EXPECT_TRUE(s.Tls);  // absent: "1"
}

TEST_F(SettingsTest, DatabasePortConversions) {
    struct Case {
        const char* value;
        int32_t port;
    };
    const Case cases[] = {
        {"0x0CEA", 3306}, {"$CEA", 3306}, {"abc", 0},         {"", 0}, {" 3307 ", 3307}, {"0x", 0},
        {"0xZZ", 0},      {"-1", -1},     {"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(std::string("[LOCAL]\nPORTA=") + c.value + "\n").PortaServidor, c.port) << c.value;
    // The PORTA of GERAL is another key: it leaves the database port alone.
    const TAdminSettings s = Load("[GERAL]\nPORTA=587\n");
    EXPECT_EQ(s.PortaServidor, 0);
    EXPECT_EQ(s.PortaEmail, "587");
}

TEST_F(SettingsTest, OnlyTheTextOneSwitchesTlsOn) {
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"1", true},  {" 1 ", true}, {"\"1\"", true}, {"0", false}, {"True", false},
                          {"S", false}, {"2", false},  {"", false},     {"01", false}};
    for (const auto& c : cases) {
        const TAdminSettings s = Load(std::string("[GERAL]\nSSL=") + c.value + "\nTLS=" + c.value + "\n");
        EXPECT_EQ(s.Ssl, c.on) << c.value;
        EXPECT_EQ(s.Tls, c.on) << c.value;
    }
}

// The mail keys of [CANCELAMENTO]: the time-out in seconds, never 0 (that
// would wait for ever), and verification only on "1".
TEST_F(SettingsTest, MailTimeOutAndVerification) {
    struct Case {
        const char* text;
        int32_t timeout;
        bool verify;
    };
    const Case cases[] = {
        {"[CANCELAMENTO]\nSMTPTIMEOUT=120\nSMTPVERIFICAR=1\n", 120, true},
        {"[cancelamento]\nsmtptimeout= 30 \nsmtpverificar=\"1\"\n", 30, true},
        {"[CANCELAMENTO]\nSMTPTIMEOUT=0x1E\n", 30, false},
        {"[CANCELAMENTO]\nSMTPTIMEOUT=0\nSMTPVERIFICAR=0\n", 60, false},
        {"[CANCELAMENTO]\nSMTPTIMEOUT=-5\nSMTPVERIFICAR=S\n", 60, false},
        {"[CANCELAMENTO]\nSMTPTIMEOUT=abc\nSMTPVERIFICAR=True\n", 60, false},
        {"[CANCELAMENTO]\nSMTPTIMEOUT=3601\n", 60, false},
        {"[CANCELAMENTO]\nSMTPTIMEOUT=3600\n", 3600, false},
        {"[GERAL]\nSMTPTIMEOUT=10\nSMTPVERIFICAR=1\n", 60, false},  // other section: not these keys
    };
    for (const auto& c : cases) {
        const TAdminSettings s = Load(c.text);
        EXPECT_EQ(s.SmtpTimeout, c.timeout) << c.text;
        EXPECT_EQ(s.SmtpVerificar, c.verify) << c.text;
    }
}

// SMTPCERTIFICADO pins the relay's certificate; absent, nothing is pinned.
TEST_F(SettingsTest, MailCertificatePin) {
    EXPECT_EQ(Load("[CANCELAMENTO]\nSMTPCERTIFICADO= sha256:ab12 \n").SmtpCertificado, "sha256:ab12");
    EXPECT_EQ(Load("[CANCELAMENTO]\nSMTPHOST=x\n").SmtpCertificado, "");
    EXPECT_EQ(Load("[GERAL]\nSMTPCERTIFICADO=sha256:ab12\n").SmtpCertificado, "");
}

// The database link keys of [CANCELAMENTO]: TLS and verification only on
// "1", the CA and the server's key file as written.
TEST_F(SettingsTest, DatabaseLinkKeys) {
    struct Case {
        const char* text;
        bool tls;
        const char* ca;
        bool verify;
        const char* key;
    };
    const Case cases[] = {
        {"", false, "", false, ""},
        {"[CANCELAMENTO]\nDBTLS=1\nDBCA=/etc/loja/ca.pem\nDBVERIFICAR=1\nDBCHAVE=/etc/loja/rsa.pem\n", true,
         "/etc/loja/ca.pem", true, "/etc/loja/rsa.pem"},
        {"[CANCELAMENTO]\nDBTLS=S\nDBVERIFICAR=True\n", false, "", false, ""},
        {"[LOCAL]\nDBTLS=1\nDBVERIFICAR=1\n", false, "", false, ""},  // other section: not these keys
    };
    for (const auto& c : cases) {
        const TAdminSettings s = Load(c.text);
        EXPECT_EQ(s.DbTls, c.tls) << c.text;
        EXPECT_EQ(s.DbCa, c.ca) << c.text;
        EXPECT_EQ(s.DbVerificar, c.verify) << c.text;
        EXPECT_EQ(s.DbChave, c.key) << c.text;
    }
}

TEST_F(SettingsTest, ChangeUsesTheLocaleDecimalSeparator) {
    EXPECT_DOUBLE_EQ(Load("[LOCAL]\nTROCO=1,50\n").Troco, 1.5);
    EXPECT_EQ(Load("[LOCAL]\nTROCO=x\n").Troco, 0);
    EXPECT_EQ(Load("[LOCAL]\nTROCO=1.50\n").Troco, 0);  // "." is not the Brazilian separator
}

// The store's own credentials: every key overrides its default on its own;
// host names have defaults, passwords have none.
TEST_F(SettingsTest, CancelamentoSectionOverridesOnlyWhatItNames) {
    const TAdminSettings none = Load("[LOCAL]\r\nPORTA=3306\r\n");
    EXPECT_EQ(none.DbUsuario, "root");
    EXPECT_EQ(none.DbSenha, "");
    EXPECT_FALSE(none.DbSenhaDefinida);
    EXPECT_EQ(none.SmtpHost, TAdminSettings::kBuiltInSmtpHost);
    EXPECT_EQ(none.SmtpRemetente, TAdminSettings::kBuiltInSender);
    EXPECT_EQ(none.SmtpUsuario, "cancelamento=loja.example");
    EXPECT_EQ(none.SmtpSenha, "");

    const TAdminSettings some = Load("[cancelamento]\r\ndbsenha = \"s3cr et\" \r\nSMTPREMETENTE=avisos@x.com\r\n");
    EXPECT_EQ(some.DbUsuario, "root");
    EXPECT_EQ(some.DbSenha, "s3cr et");
    EXPECT_TRUE(some.DbSenhaDefinida);
    EXPECT_EQ(some.SmtpRemetente, "avisos@x.com");
    EXPECT_EQ(some.SmtpUsuario, "avisos=x.com");  // the login follows a new sender
    EXPECT_EQ(some.SmtpHost, TAdminSettings::kBuiltInSmtpHost);

    const TAdminSettings all = Load(
        "[CANCELAMENTO]\nDBUSUARIO=caixa\nDBSENHA=x\nSMTPHOST=127.0.0.1\nSMTPREMETENTE=a@b\n"
        "SMTPUSUARIO=login\nSMTPSENHA=pw\n");
    EXPECT_EQ(all.DbUsuario, "caixa");
    EXPECT_EQ(all.DbSenha, "x");
    EXPECT_EQ(all.SmtpHost, "127.0.0.1");
    EXPECT_EQ(all.SmtpRemetente, "a@b");
    EXPECT_EQ(all.SmtpUsuario, "login");
    EXPECT_EQ(all.SmtpSenha, "pw");
}

// Without the database login the settings are refused before any server
// hears of them, with a message naming the file and the keys; an empty
// DBSENHA= is a password the store chose. The global record keeps what it
// had when a load is refused.
TEST_F(SettingsTest, TheDatabaseLoginMustBeInTheFile) {
    struct Case {
        const char* text;  // nullptr: no file at all
        bool accepted;
    };
    const Case cases[] = {
        {nullptr, false},
        {"[LOCAL]\nPORTA=3306\n", false},
        {"[CANCELAMENTO]\nDBUSUARIO=caixa\n", false},
        {"[GERAL]\nDBSENHA=x\n", false},  // another section's key
        {"[CANCELAMENTO]\nDBSENHA=\n", true},
        {"[cancelamento]\ndbusuario=caixa\ndbsenha=\"s3nha\"\n", true},
    };
    TScriptedDialogService dialogs;
    TAppContext app("MARIA", dialogs);
    EXPECT_THROW(app.LoadSettings(path_ + ".none"), EAdminSettingsError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        std::remove(path_.c_str());
        if (c.text)
            std::ofstream(path_, std::ios::binary) << c.text << "[LOCAL]\nBANCO=" << (c.accepted ? "ok" : "no") << "\n";
        try {
            app.LoadSettings(path_);
            EXPECT_TRUE(c.accepted);
            EXPECT_EQ(app.Settings().Banco, "ok");
        } catch (const EAdminSettingsError& e) {
            EXPECT_FALSE(c.accepted);
            EXPECT_NE(e.Message().find("DBUSUARIO e DBSENHA"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("[CANCELAMENTO]"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(path_), std::string::npos) << e.Message();
            EXPECT_NE(app.Settings().Banco, "no") << "a refused file leaves the record as it was";
        }
    }
}

// An Admin.ini that is there but cannot be read is an error of its own,
// never the defaults (a folder stands for an unreadable file here: the
// tools' tests read one as another user).
TEST_F(SettingsTest, AFileThatCannotBeReadIsAnError) {
    const std::string folder = path_ + ".d";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string error = ErrorOf<EAdminSettingsError>([&] { ReadAdminSettings(folder); });
    EXPECT_NE(error.find(Ansi("Não foi possível ler o arquivo de configuração ") + folder), std::string::npos) << error;
    ::rmdir(folder.c_str());
}

}  // namespace
}  // namespace nota::test
