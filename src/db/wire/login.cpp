/*
 * Runs the authentication exchange that follows the greeting. RunLogin sends the login packet with
 * a first answer, then reads replies under the pre-login size limit: 0x00 ends with the OK packet,
 * 0xFE switches the method once, 0x01 carries caching_sha2_password data, and anything else raises
 * 2012. One LoginExchange per login keeps the current method and its nonce between rounds, so
 * Answer must run before MoreData. Refusals raise 2012 with a reason passed through Ansi as
 * detail.
 */
#include "db/wire/login.h"

#include "core/text.h"
#include "db/wire/auth_crypto.h"
#include "db/wire/ed25519.h"
#include "db/wire/errors.h"
#include "db/wire/password.h"
#include "db/wire/protocol.h"

namespace nota {
namespace {

// Answer compares the server's method names against these byte for byte.
constexpr std::string_view kNativePassword = "mysql_native_password";
constexpr std::string_view kCachingSha2 = "caching_sha2_password";
constexpr std::string_view kEd25519 = "client_ed25519";
constexpr std::string_view kClearPassword = "mysql_clear_password";

// Replies of caching_sha2_password after the token, and the client's request
// for the server's public key.
constexpr uint8_t kFastAuthDone = 3;
// Status bytes that follow the 0x01 marker; the key request goes out as a one-byte packet.
constexpr uint8_t kFullAuthNeeded = 4;
constexpr uint8_t kRequestPublicKey = 2;

// The server sends an exchange of a few packets; anything longer is a server
// going round in circles.
constexpr int kMaxLoginRounds = 8;

// Takes the reason in UTF-8 and never returns.
[[noreturn]] void Refuse(std::string_view reasonUtf8) {
    throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR, {}, Ansi(reasonUtf8));
}

// A name from the server, fit to be shown: printable ASCII only.
std::string Printable(std::string_view name) {
    std::string out;
    // One '?' per byte, so a name such as "a\nb" shows as "a?b" and each byte of a multibyte
    // character becomes its own '?'.
    for (char c : name) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

std::string MissingOpenSsl(std::string_view plugin) {
    return "o método de autenticação '" + std::string(plugin) +
           "' precisa do OpenSSL 3 (libcrypto.so.3), que não foi encontrado";
}

// Wraps raw digest bytes so they can be hashed again or concatenated with the nonce.
std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A nonce as a method sends it: 20 bytes, sometimes with a zero byte after.
std::string_view Nonce20(std::string_view data) {
    // Longer data keeps only its first 20 bytes, dropping the trailing zero; shorter data is
    // refused before any hashing.
    if (data.size() < 20) Refuse("o servidor enviou um desafio de autenticação curto demais");
    return data.substr(0, 20);
}

class LoginExchange {
public:
    // Holds references, so net and login must outlive the exchange, as they do inside RunLogin.
    LoginExchange(TMySqlNet& net, const TLoginRequest& login) : net_(net), login_(login) {}

    // The first answer of `plugin` to `data` (the greeting's scramble or an
    // auth switch's data).
    std::string Answer(std::string_view plugin, std::string_view data) {
        // Recorded first so MoreData knows which method is current after a switch.
        plugin_ = std::string(plugin);
        if (plugin == kNativePassword) {
            nonce_ = std::string(Nonce20(data));
            // An empty password answers with an empty token, not a scramble of nothing.
            return login_.Password.empty() ? std::string() : ScramblePassword41(login_.Password, nonce_);
        }
        if (plugin == kCachingSha2) {
            nonce_ = std::string(Nonce20(data));
            return login_.Password.empty() ? std::string() : ScrambleCachingSha2(login_.Password, nonce_);
        }
        if (plugin == kEd25519) {
            // Unlike the other methods, the whole data is kept as the nonce, untrimmed.
            nonce_ = std::string(data);
            // Turns a missing SHA-512 digest into a refusal naming OpenSSL.
            const TSha512Function sha512 = [](std::string_view text) {
                const auto d = Sha512(text);
                if (!d) Refuse(MissingOpenSsl(kEd25519));
                return *d;
            };
            return Ed25519SignWithPassword(login_.Password, nonce_, sha512);
        }
        if (plugin == kClearPassword) {
            if (!login_.LinkEncrypted)
                Refuse("o servidor pediu a senha em texto aberto numa conexão sem TLS; a senha não foi enviada");
            // The clear password goes out with a terminating zero byte.
            return std::string(login_.Password) + '\0';
        }
        Refuse("o servidor pede o método de autenticação '" + Printable(plugin) + "', que este programa não conhece");
    }

    // Extra data of the current method (a reply that starts with 0x01).
    void MoreData(std::string_view data) {
        // Extra data is accepted only for caching_sha2_password; empty data raises 2012.
        if (plugin_ != kCachingSha2 || data.empty()) throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR);
        // Set after the key request, so the next data is the server's PEM key, not a status byte.
        if (awaitingKey_) {
            awaitingKey_ = false;
            if (data.size() > kMaxServerPublicKey) Refuse("a chave pública enviada pelo servidor é longa demais");
            SendEncryptedPassword(data);
            return;
        }
        if (data.size() != 1) throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR);
        if (static_cast<uint8_t>(data[0]) == kFastAuthDone) return;  // the OK follows
        if (static_cast<uint8_t>(data[0]) != kFullAuthNeeded) throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR);
        // Preference order: the plain password under TLS, then the configured public key, then
        // asking the server for its key.
        if (login_.LinkEncrypted) {
            Send(std::string(login_.Password) + '\0');
        } else if (!login_.ServerPublicKey.empty()) {
            SendEncryptedPassword(login_.ServerPublicKey);
        } else {
            awaitingKey_ = true;
            Send(std::string(1, static_cast<char>(kRequestPublicKey)));
        }
    }

    void Send(std::string_view payload) {
        net_.BeginPacket().WriteBytes(payload);
        net_.Send();
    }

private:
    // (password + NUL) XOR the nonce repeated, under the server's RSA key.
    void SendEncryptedPassword(std::string_view pem) {
        // Example: password "ab" gives 3 bytes "ab\0", XORed with nonce bytes 0 to 2; a byte at
        // index 20 or later reuses the 20-byte nonce from its start.
        std::string plain = std::string(login_.Password) + '\0';
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ nonce_[i % nonce_.size()]);
        const std::optional<std::string> sealed = RsaOaepEncrypt(pem, plain);
        // A missing result means nothing was encrypted, so nothing is sent.
        if (!sealed)
            Refuse(
                "não foi possível cifrar a senha com a chave pública do servidor (chave inválida ou OpenSSL 3 "
                "ausente); a senha não foi enviada");
        Send(*sealed);
    }

    TMySqlNet& net_;
    const TLoginRequest& login_;
    std::string plugin_;
    std::string nonce_;
    bool awaitingKey_ = false;
};

}  // namespace

// Runs on the greeting alone, so an old-scheme server is refused before any login packet is
// written.
void RefuseOldAuthentication(const TServerGreeting& greeting) {
    if (!(greeting.Capabilities & CLIENT_SECURE_CONNECTION))
        Refuse(
            "o servidor só aceita a senha no formato anterior ao MySQL 4.1, que pode ser quebrado; a conexão foi "
            "recusada");
}

std::string ScrambleCachingSha2(std::string_view password, std::string_view nonce20) {
    const auto stage1 = Sha256(password);
    if (!stage1) Refuse(MissingOpenSsl(kCachingSha2));
    const auto stage2 = Sha256(Bytes(stage1->data(), stage1->size()));
    // The final hash is computed only when stage2 exists; a missing stage2 or mix raises the same
    // refusal.
    const auto mix = stage2 ? Sha256(Bytes(stage2->data(), stage2->size()) + std::string(nonce20)) : std::nullopt;
    if (!mix) Refuse(MissingOpenSsl(kCachingSha2));
    std::string token(32, '\0');
    // Both digests are 32 bytes, so the token is 32 bytes.
    for (size_t i = 0; i < token.size(); ++i) token[i] = static_cast<char>((*stage1)[i] ^ (*mix)[i]);
    return token;
}

TPacketReader RunLogin(TMySqlNet& net, const TServerGreeting& greeting, const TLoginRequest& login) {
    LoginExchange exchange(net, login);
    // Without plugin authentication WriteLoginPacket works out the token itself from the
    // greeting's scramble.
    if (!(login.ClientFlags & CLIENT_PLUGIN_AUTH)) {
        WriteLoginPacket(net, login.ClientFlags, greeting, login.User, login.Password, login.Database);
    } else {
        // The greeting's scramble is answered with its own method when we
        // speak it; otherwise with the 4.1 token, and the server switches.
        const std::string_view method = greeting.AuthPluginName == kCachingSha2 ? kCachingSha2 : kNativePassword;
        const std::string answer = exchange.Answer(method, greeting.Scramble);
        WriteLoginPacket(net, login.ClientFlags, greeting, login.User, login.Password, login.Database, answer, method);
    }
    // WriteLoginPacket only fills the packet; it is sent here.
    net.Send();

    bool switched = false;
    // At most kMaxLoginRounds replies are read; running out raises 2012.
    for (int round = 0; round < kMaxLoginRounds; ++round) {
        // An error packet raises inside ReadMessage, so only non-error replies reach the checks
        // below.
        TPacketReader reply = net.ReadMessage(kMaxPreLoginMessage);
        if (reply.Size() == 0) throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR);
        const uint8_t first = reply.At(0);
        // The OK packet is returned whole, marker byte included.
        if (first == 0x00) return reply;
        if (first == 0xFE && reply.Size() == 1)
            Refuse(
                "o servidor pediu a senha no formato anterior ao MySQL 4.1, que pode ser quebrado; a senha não "
                "foi enviada");
        if (first == 0xFE && (login.ClientFlags & CLIENT_PLUGIN_AUTH)) {
            if (switched) Refuse("o servidor trocou o método de autenticação mais de uma vez");
            switched = true;
            TPacketReader body = reply;
            body.Skip(1);
            const std::string_view rest = body.ReadBytes(body.Remaining());
            // Example: "\xFEclient_ed25519\0" followed by 32 bytes gives the name client_ed25519
            // and those 32 bytes as data; with no zero byte the whole rest is the name and the
            // data is empty.
            const size_t end = rest.find('\0');
            const std::string_view name = rest.substr(0, end);
            if (name.size() > kMaxAuthPluginName)
                Refuse("o servidor pediu um método de autenticação de nome longo demais");
            const std::string_view data = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            exchange.Send(exchange.Answer(name, data));
            continue;
        }
        if (first == 0x01 && (login.ClientFlags & CLIENT_PLUGIN_AUTH)) {
            TPacketReader body = reply;
            body.Skip(1);
            exchange.MoreData(body.ReadBytes(body.Remaining()));
            continue;
        }
        // Anything else here is an exchange this client does not speak
        // (servers without the second scramble part expect one).
        throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR);
    }
    throw EMySqlException::Client(CR_SERVER_HANDSHAKE_ERR);
}

}  // namespace nota
