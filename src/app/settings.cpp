/*
 * Reads Admin.ini into a TAdminSettings through small per-key readers that fall back to a default
 * on absent or unparsable text. A file that cannot be read is rejected before any key is read, and
 * LoadAdminSettings then demands the database password key. ExecutableDir and DefaultAdminIniPath
 * place the file beside the running binary.
 */
#include "app/settings.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "core/ini.h"
#include "core/numfmt.h"

namespace nota {
namespace {

// A value such as 0x1F has its prefix replaced by "$" before TryStrToInt sees it; text that does
// not parse in either form gives `def`. "0x" alone is too short for the hex branch and is parsed
// as written.
int32_t ReadInteger(const TIniFile& ini, const char* section, const char* key, int32_t def) {
    const std::string s = ini.ReadString(section, key, "");
    int32_t v;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (TryStrToInt("$" + s.substr(2), v)) return v;
        return def;
    }
    return TryStrToInt(s, v) ? v : def;
}

double ReadFloat(const TIniFile& ini, const char* section, const char* key, double def) {
    const std::string s = ini.ReadString(section, key, "");
    if (s.empty()) return def;
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

bool ReadBool(const TIniFile& ini, const char* section, const char* key) {
    // An absent key reads as "1", so these flags default to true; any other text, "0" or "S"
    // included, gives false.
    return ini.ReadString(section, key, "1") == "1";
}

AnsiString ReadErrorText(int err) {
    switch (err) {
        case EACCES:
        case EPERM: return Ansi("sem permissão de leitura");
        case EISDIR: return Ansi("o nome é uma pasta");
        default: return Ansi(std::strerror(err));
    }
}

}  // namespace

TAdminSettings ReadAdminSettings(const std::string& path) {
    const TIniFile ini(path);
    if (ini.ReadError() != 0)
        throw EAdminSettingsError(Ansi("Não foi possível ler o arquivo de configuração ") + Utf8ToCp1252(path) + " (" +
                                  ReadErrorText(ini.ReadError()) + ").");
    TAdminSettings s;
    s.PortaServidor = ReadInteger(ini, "LOCAL", "PORTA", 0);
    s.Servidor = ini.ReadString("LOCAL", "SERVIDOR", "");
    s.Banco = ini.ReadString("LOCAL", "BANCO", "");
    s.Troco = ReadFloat(ini, "LOCAL", "TROCO", 0);
    s.TipoImpressao = ini.ReadString("LOCAL", "IMPRIMIR", "A");
    s.NumCaixa = ini.ReadString("LOCAL", "NumCaixa", "001");
    s.EnviaEmail = ini.ReadString("GERAL", "ENVIAEMAIL", "S");
    s.Email1 = ini.ReadString("GERAL", "EMAIL1", "");
    s.Email2 = ini.ReadString("GERAL", "EMAIL2", "");
    s.Email3 = ini.ReadString("GERAL", "EMAIL3", "");
    s.Contato1 = ini.ReadString("GERAL", "CONTATO1", "");
    s.Contato2 = ini.ReadString("GERAL", "CONTATO2", "");
    s.Contato3 = ini.ReadString("GERAL", "CONTATO3", "");
    s.RelatorioProdutosVendidos = ini.ReadString("GERAL", "RELATORIOPRODUTOSVENDIDOS", "S");
    s.RelatorioMinimo = ini.ReadString("GERAL", "RELATORIOMINIMO", "S");
    s.RelatorioVendasVendedor = ini.ReadString("GERAL", "RELATORIOVENDASVENDEDOR", "S");
    s.EntradaProdutos = ini.ReadString("GERAL", "ENTRADAPRODUTOS", "S");
    s.PortaEmail = ini.ReadString("GERAL", "PORTA", "465");
    s.Ssl = ReadBool(ini, "GERAL", "SSL");
    s.Tls = ReadBool(ini, "GERAL", "TLS");
    // These keys pass the field's own initial value as the default, so an absent DBUSUARIO,
    // SMTPHOST or SMTPREMETENTE keeps the built-in user, host or sender.
    s.DbUsuario = ini.ReadString("CANCELAMENTO", "DBUSUARIO", s.DbUsuario);
    s.DbSenha = ini.ReadString("CANCELAMENTO", "DBSENHA", "");
    // A separate flag because an empty DBSENHA= and a missing key both leave DbSenha empty;
    // RequireDatabaseLogin looks only at this flag.
    s.DbSenhaDefinida = ini.ValueExists("CANCELAMENTO", "DBSENHA");
    s.SmtpHost = ini.ReadString("CANCELAMENTO", "SMTPHOST", s.SmtpHost);
    s.SmtpRemetente = ini.ReadString("CANCELAMENTO", "SMTPREMETENTE", s.SmtpRemetente);
    // A new sender without its own login logs in as that sender.
    s.SmtpUsuario = ini.ReadString("CANCELAMENTO", "SMTPUSUARIO", TAdminSettings::SmtpLoginOf(s.SmtpRemetente));
    s.SmtpSenha = ini.ReadString("CANCELAMENTO", "SMTPSENHA", "");
    // Zero would mean waiting for ever, which is what the key is there to
    // prevent; a value out of range is a typing slip, not a wish.
    const int32_t timeout = ReadInteger(ini, "CANCELAMENTO", "SMTPTIMEOUT", s.SmtpTimeout);
    // The fallback passed above is the field's 60, so an absent key gives 60 and passes; 0, 5000
    // or unparsable text all leave 60 in place.
    if (timeout >= 1 && timeout <= 3600) s.SmtpTimeout = timeout;
    // Unlike SSL and TLS, these switches are on only when the key is present and exactly "1".
    s.SmtpVerificar = ini.ReadString("CANCELAMENTO", "SMTPVERIFICAR", "0") == "1";
    s.SmtpCertificado = Trim(ini.ReadString("CANCELAMENTO", "SMTPCERTIFICADO", ""));
    s.DbTls = ini.ReadString("CANCELAMENTO", "DBTLS", "0") == "1";
    s.DbCa = ini.ReadString("CANCELAMENTO", "DBCA", "");
    s.DbVerificar = ini.ReadString("CANCELAMENTO", "DBVERIFICAR", "0") == "1";
    s.DbChave = ini.ReadString("CANCELAMENTO", "DBCHAVE", "");
    return s;
}

AnsiString TAdminSettings::SmtpLoginOf(std::string_view mailbox) {
    AnsiString login(mailbox);
    for (char& c : login)
        if (c == '@') c = '=';
    return login;
}

std::string ExecutableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length; on
    // failure the current directory "./" is used.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string DefaultAdminIniPath() { return ExecutableDir() + "Admin.ini"; }

void RequireDatabaseLogin(const TAdminSettings& s, const std::string& path) {
    // Only the presence of DBSENHA is checked, since DbUsuario always holds a value, the built-in
    // user at worst.
    if (s.DbSenhaDefinida) return;
    throw EAdminSettingsError(Ansi("Sem o login do banco de dados: defina DBUSUARIO e DBSENHA na seção "
                                   "[CANCELAMENTO] do arquivo de configuração ") +
                              Utf8ToCp1252(path) + ".");
}

TAdminSettings LoadAdminSettings(const std::string& path) {
    // Reading comes first, so an unreadable file is reported as such and not as a missing login.
    TAdminSettings s = ReadAdminSettings(path);
    RequireDatabaseLogin(s, path);
    return s;
}

}  // namespace nota
