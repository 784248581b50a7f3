// TAdminSettings: the site settings read once from Admin.ini beside the
// executable. Read-only once loaded; nothing is ever written back.
#pragma once

#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "core/text.h"

namespace nota {

struct TAdminSettings {
    // [LOCAL]
    int32_t PortaServidor = 0;       // PORTA, the database port
    AnsiString Servidor;             // SERVIDOR
    AnsiString Banco;                // BANCO
    double Troco = 0;                // TROCO (not used by this module)
    AnsiString TipoImpressao = "A";  // IMPRIMIR (not used)
    AnsiString NumCaixa = "001";     // NumCaixa (not used)
    // [GERAL]
    AnsiString EnviaEmail = "S";        // ENVIAEMAIL (not used: the notice always goes)
    AnsiString Email1, Email2, Email3;  // notice recipients
    AnsiString Contato1, Contato2, Contato3;
    AnsiString RelatorioProdutosVendidos = "S";
    AnsiString RelatorioMinimo = "S";
    AnsiString RelatorioVendasVendedor = "S";
    AnsiString EntradaProdutos = "S";
    AnsiString PortaEmail = "465";  // PORTA of GERAL, the SMTP port as text
    bool Ssl = true;                // implicit TLS
    bool Tls = true;                // STARTTLS

    // [CANCELAMENTO]: the store's own credentials. No password is built
    // into the program: the database login must be in the file (an empty
    // DBSENHA= is a choice, an absent one is not), and a relay without
    // SMTPSENHA is reached without a password.
    AnsiString DbUsuario = kBuiltInDbUser;                 // DBUSUARIO
    AnsiString DbSenha;                                    // DBSENHA
    bool DbSenhaDefinida = false;                          // whether DBSENHA is in the file
    AnsiString SmtpHost = kBuiltInSmtpHost;                // SMTPHOST
    AnsiString SmtpRemetente = kBuiltInSender;             // SMTPREMETENTE, the sender mailbox
    AnsiString SmtpUsuario = SmtpLoginOf(kBuiltInSender);  // SMTPUSUARIO
    AnsiString SmtpSenha;                                  // SMTPSENHA
    // How the notices travel.
    // SMTPTIMEOUT: seconds any one wait of a notice's delivery may last
    // (connect, handshake, each reply, each send). 60 by default: a slow
    // relay answers within seconds, and at 60 s the deletion notice, which
    // holds the window, gives up after a few minutes at worst. A value that
    // is not a whole number of seconds from 1 to 3600 keeps the default.
    int32_t SmtpTimeout = 60;
    // SMTPVERIFICAR: "1" checks the mail server's certificate and name.
    bool SmtpVerificar = false;
    // SMTPCERTIFICADO: "sha256:<hex>", the fingerprint the mail server's
    // certificate must have, for a relay no authority on the machine can
    // vouch for. The log shows the fingerprint seen, to copy from.
    AnsiString SmtpCertificado;
    // The database link. DBTLS "1": encrypted (TLS 1.2 or later), and a
    // server without TLS is refused before any credential is sent.
    // DBCA: the file of trusted authorities (the system's store when empty).
    // DBVERIFICAR "1": the server's certificate and name are checked.
    // DBCHAVE: a PEM file with the server's RSA public key, for accounts on
    // caching_sha2_password over a plain link.
    bool DbTls = false;
    AnsiString DbCa;
    bool DbVerificar = false;
    AnsiString DbChave;

    static constexpr const char* kBuiltInDbUser = "root";
    static constexpr const char* kBuiltInSmtpHost = "smtp.loja.example";
    static constexpr const char* kBuiltInSender = "cancelamento@loja.example";
    // The relay's login is the mailbox with its "@" written as "=".
    static AnsiString SmtpLoginOf(std::string_view mailbox);
};

// The settings cannot be used: the file exists but cannot be read, or the
// database login is not in it. The message names the file and what to do.
class EAdminSettingsError : public Exception {
public:
    using Exception::Exception;
};

// Reads the file at `path`; a missing file, section or key gives the
// defaults. A file that exists but cannot be read raises
// EAdminSettingsError: its values are unknown, not absent.
TAdminSettings ReadAdminSettings(const std::string& path);

// Raises EAdminSettingsError, naming `path` and the keys to set, when the
// database login is not in the settings.
void RequireDatabaseLogin(const TAdminSettings& settings, const std::string& path);

// The directory of the running executable, with its trailing separator.
std::string ExecutableDir();

// The settings of the file at `path`: ReadAdminSettings, then
// RequireDatabaseLogin (both raise EAdminSettingsError).
TAdminSettings LoadAdminSettings(const std::string& path);
// Admin.ini beside the executable, where the program reads its settings.
std::string DefaultAdminIniPath();

}  // namespace nota
