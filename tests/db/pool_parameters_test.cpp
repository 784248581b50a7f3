// Which parameter sets share a pool.
#include <gtest/gtest.h>

#include <functional>

#include "core/text.h"
#include "db/pool_parameters.h"

namespace nota {
namespace {

TMyConnectionParameters Base() {
    TMyConnectionParameters p;
    p.Username = "caixa";
    p.Server = "loja.local";
    p.Password = "Segredo";
    p.Database = Ansi("ação");
    p.Port = 3306;
    p.SslCipher = "AES256";
    return p;
}

TEST(PoolParameters, EqualityFollowsEachMembersRule) {
    static int handler = 0;
    struct Case {
        const char* what;
        std::function<void(TMyConnectionParameters&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"user name case", [](auto& p) { p.Username = "CAIXA"; }, true},
        {"server case", [](auto& p) { p.Server = "LOJA.Local"; }, true},
        {"database case, accented", [](auto& p) { p.Database = Ansi("AÇÃO"); }, true},
        {"password case", [](auto& p) { p.Password = "segredo"; }, false},
        {"password trailing blank", [](auto& p) { p.Password = "Segredo "; }, false},
        {"user name", [](auto& p) { p.Username = "caixa2"; }, false},
        {"database", [](auto& p) { p.Database = "acao"; }, false},
        {"port", [](auto& p) { p.Port = 3307; }, false},
        {"connection timeout", [](auto& p) { p.ConnectionTimeout = 120; }, false},
        {"MinPoolSize", [](auto& p) { p.MinPoolSize = 1; }, false},
        {"MaxPoolSize", [](auto& p) { p.MaxPoolSize = 1; }, false},
        {"ConnectionLifetime", [](auto& p) { p.ConnectionLifetime = 60000; }, false},
        {"Validate", [](auto& p) { p.Validate = true; }, false},
        {"I/O handler", [](auto& p) { p.IOHandler = &handler; }, false},
        {"Compress", [](auto& p) { p.Compress = true; }, false},
        {"UseUnicode", [](auto& p) { p.UseUnicode = true; }, false},
        {"charset case", [](auto& p) { p.Charset = "LATIN1"; }, false},
        {"protocol", [](auto& p) { p.Protocol = TMyProtocol::mpTCP; }, false},
        {"Embedded", [](auto& p) { p.Embedded = true; }, false},
        {"Direct", [](auto& p) { p.Direct = false; }, false},
        {"SSL texts without SSL", [](auto& p) { p.SslCipher = "DES"; p.SslCA = "ca.pem"; }, true},
    };
    for (const Case& k : cases) {
        TMyConnectionParameters a = Base(), b = Base();
        a.Charset = b.Charset = "latin1";
        k.change(b);
        EXPECT_EQ(a.Equals(b), k.equal) << k.what;
        EXPECT_EQ(b.Equals(a), k.equal) << k.what;
    }
}

TEST(PoolParameters, SslTextsCountOnlyUnderTheSslProtocol) {
    TMyConnectionParameters a = Base(), b = Base();
    a.Protocol = b.Protocol = TMyProtocol::mpSSL;
    EXPECT_TRUE(a.Equals(b));
    for (std::string TMyConnectionParameters::*text : {&TMyConnectionParameters::SslCipher,
                                                       &TMyConnectionParameters::SslCA,
                                                       &TMyConnectionParameters::SslKey,
                                                       &TMyConnectionParameters::SslCert}) {
        TMyConnectionParameters c = b;
        c.*text += "X";
        EXPECT_FALSE(a.Equals(c));
    }
    TMyConnectionParameters c = b;
    c.SslCipher = "aes256";  // compared exactly
    EXPECT_FALSE(a.Equals(c));
}

}  // namespace
}  // namespace nota
