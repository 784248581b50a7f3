/*
 * Wraps the digest and RSA encryption calls of a dynamically loaded TLS library. When the library
 * or a needed function is missing, or a call fails, it returns nullopt instead of raising.
 */
#include "db/wire/auth_crypto.h"

#include "tls/openssl_loader.h"

namespace nota {
namespace {

constexpr int kRsaPkcs1OaepPadding = 4;

template <size_t N>
std::optional<std::array<uint8_t, N>> Digest(std::string_view data, const void* (*const TOpenSslApi::*method)()) {
    const TOpenSslApi* a = LoadTlsLibrary();
    if (a == nullptr || a->EVP_Digest == nullptr || a->*method == nullptr) return std::nullopt;
    const void* md = (a->*method)();
    std::array<uint8_t, N> out{};
    unsigned int size = 0;
    // A digest whose reported length differs from N is rejected, so a returned array is always
    // fully written.
    if (md == nullptr || a->EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) != 1 || size != N)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::array<uint8_t, 32>> Sha256(std::string_view data) {
    return Digest<32>(data, &TOpenSslApi::EVP_sha256);
}

std::optional<std::array<uint8_t, 64>> Sha512(std::string_view data) {
    return Digest<64>(data, &TOpenSslApi::EVP_sha512);
}

std::optional<std::string> RsaOaepEncrypt(std::string_view publicKeyPem, std::string_view data) {
    const TOpenSslApi* a = LoadTlsLibrary();
    if (a == nullptr || !a->BIO_new_mem_buf || !a->BIO_free || !a->PEM_read_bio_PUBKEY || !a->EVP_PKEY_free ||
        !a->EVP_PKEY_CTX_new || !a->EVP_PKEY_CTX_free || !a->EVP_PKEY_encrypt_init ||
        !a->EVP_PKEY_CTX_set_rsa_padding || !a->EVP_PKEY_encrypt || !a->EVP_PKEY_get_size)
        return std::nullopt;
    void* bio = a->BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size()));
    if (bio == nullptr) return std::nullopt;
    void* key = a->PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    a->BIO_free(bio);
    if (key == nullptr) {
        // A PEM text that does not parse leaves entries on the library's error queue. They are
        // cleared so later TLS calls on this thread do not see them.
        if (a->ERR_clear_error) a->ERR_clear_error();
        return std::nullopt;
    }
    std::optional<std::string> result;
    void* ctx = a->EVP_PKEY_CTX_new(key, nullptr);
    const int size = a->EVP_PKEY_get_size(key);
    if (ctx != nullptr && size > 0 && a->EVP_PKEY_encrypt_init(ctx) == 1 &&
        a->EVP_PKEY_CTX_set_rsa_padding(ctx, kRsaPkcs1OaepPadding) == 1) {
        // The ciphertext buffer is sized to the key's size in bytes, e.g. 256 for a 2048-bit RSA
        // key, then trimmed to the length the encrypt call reports.
        std::string out(static_cast<size_t>(size), '\0');
        size_t length = out.size();
        if (a->EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                                reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1) {
            out.resize(length);
            result = std::move(out);
        }
    }
    if (!result && a->ERR_clear_error) a->ERR_clear_error();
    if (ctx != nullptr) a->EVP_PKEY_CTX_free(ctx);
    a->EVP_PKEY_free(key);
    return result;
}

}  // namespace nota
