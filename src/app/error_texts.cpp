/*
 * Builds the Portuguese sentence that opens an error message, chosen by the exception's type or by
 * its text. Settings errors get none; database errors get a sentence picked by their error code
 * that names the server and port from the settings. Mail failures, conversion errors and anything
 * else each get a fixed sentence. PrintErrorPreface does the same for print engine texts by their
 * prefix, and WithPreface joins a preface to the original message.
 */
#include "app/error_texts.h"

#include <string>

#include "app/settings.h"
#include "core/exceptions.h"
#include "db/wire/errors.h"

namespace nota {
namespace {

// Where the settings file says the database is, as the operator can look it up.
AnsiString DatabaseServer(const TAdminSettings& s) {
    // An empty Servidor shows as "(vazio)", so the sentence always names something: Servidor "db1"
    // on port 3306 gives "servidor db1, porta 3306".
    return Ansi("servidor ") + (s.Servidor.empty() ? AnsiString("(vazio)") : s.Servidor) + ", porta " +
           std::to_string(s.PortaServidor);
}

const char kLocalKeys[] = "SERVIDOR e PORTA da seção [LOCAL] do Admin.ini";

AnsiString DatabasePreface(int code, const TAdminSettings& s) {
    // Unreachable or failed handshake gives the connection sentence; gone, lost or shutdown gives
    // the lost-link sentence; denied or other login method points at the credentials; unknown
    // database at BANCO; any other code gets a general refusal.
    switch (code) {
        case 2002:
        case CR_CONN_HOST_ERROR:
        case 2005:  // unknown host
        case CR_SERVER_HANDSHAKE_ERR:
            return Ansi("Não foi possível conectar ao banco de dados (") + DatabaseServer(s) +
                   Ansi("). Verifique se o servidor está ligado e acessível pela rede, e ") + Ansi(kLocalKeys) + ".";
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case ER_SERVER_SHUTDOWN:
            return Ansi("A conexão com o banco de dados (") + DatabaseServer(s) +
                   Ansi(") foi perdida. Verifique o servidor e a rede e repita a operação; ") + Ansi(kLocalKeys) +
                   Ansi(" dizem qual servidor é usado.");
        case 1045:  // access denied
        case 1251:  // the server wants another login method
            return Ansi("O banco de dados (") + DatabaseServer(s) +
                   Ansi(") recusou o usuário. Verifique DBUSUARIO e DBSENHA da seção [CANCELAMENTO] do Admin.ini.");
        case 1049:  // unknown database
            return Ansi("O banco \"") + s.Banco + Ansi("\" não existe no ") + DatabaseServer(s) +
                   Ansi(". Verifique BANCO da seção [LOCAL] do Admin.ini.");
        default:
            return Ansi("O banco de dados (") + DatabaseServer(s) +
                   Ansi(") recusou a operação. Verifique o servidor e repita a operação.");
    }
}

// rfind from position 0 can only match at the start, so this tests for a prefix.
bool StartsWith(const AnsiString& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

AnsiString WithPreface(const AnsiString& preface, const AnsiString& original) {
    // An empty original gives the preface alone, with no blank line; "A" and "B" give "A\n\nB".
    if (preface.empty()) return original;
    return original.empty() ? preface : preface + "\n\n" + original;
}

AnsiString ErrorPreface(const std::exception& error, const TAdminSettings& settings) {
    // The settings' own errors already say, in Portuguese, which file and
    // which keys to check.
    if (dynamic_cast<const EAdminSettingsError*>(&error)) return {};
    // Tested before the EDatabaseError branch, so an error caught here gets the sentence chosen by
    // its server code.
    if (const auto* db = dynamic_cast<const EDbError*>(&error)) return DatabasePreface(db->ErrorCode(), settings);
    if (dynamic_cast<const EDatabaseError*>(&error))
        return Ansi("A leitura do banco de dados (") + DatabaseServer(settings) +
               Ansi(") não deu o resultado esperado. Verifique se as tabelas do banco são as da loja.");
    // Mail failures are recognised only by their text, after every type test has failed.
    const AnsiString text = error.what();
    // The mail component's failures: "SMTP Error: ..." and the transport's
    // own texts it carries.
    if (StartsWith(text, "SMTP Error"))
        return Ansi("O aviso por e-mail não foi enviado (servidor de e-mail ") + settings.SmtpHost + ", porta " +
               settings.PortaEmail +
               Ansi(
                   "). Verifique a rede, o servidor de e-mail e SMTPHOST, SMTPUSUARIO e SMTPSENHA da seção "
                   "[CANCELAMENTO] e PORTA, SSL e TLS da seção [GERAL] do Admin.ini.");
    if (dynamic_cast<const EConvertError*>(&error))
        return Ansi("Um valor não pôde ser convertido. Verifique o que foi digitado.");
    // Anything unmatched gets this general sentence, never an empty one.
    return Ansi("A operação não foi concluída.");
}

AnsiString PrintErrorPreface(const AnsiString& error) {
    // "Error " marks a spooler refusal and "Erro #03" a port failure; any other text gets the
    // general sentence.
    if (StartsWith(error, "Error "))
        return Ansi(
            "O gerenciador de impressão não aceitou a impressão. Verifique se o serviço de impressão "
            "está ativo e se a fila da impressora escolhida existe e aceita trabalhos.");
    if (StartsWith(error, "Erro #03"))
        return Ansi(
            "A impressora não recebeu os dados. Verifique se ela está ligada, com papel, e a porta "
            "escolhida para ela.");
    return Ansi("A impressão não foi concluída.");
}

}  // namespace nota
