// Which parameter sets share a pool.
#include <gtest/gtest.h>

#include <functional>

#include "core/text.h"
#include "db/pool_parameters.h"

namespace nota::test {
namespace {

// Every case starts from this set; the SSL cipher is filled in while the protocol stays at its
// default, which is why the "SSL texts without SSL" case below still compares equal.
TMyConnectionParameters Base() {
    TMyConnectionParameters p;
    p.Login.Username = "caixa";
    p.Login.Server = "loja.local";
    p.Login.Password = "Segredo";
    // An accented database name, so that the case-blind comparison is exercised on letters outside
    // ASCII (the AÇÃO case).
    p.Login.Database = Ansi("ação");
    p.Login.Port = 3306;
    p.Login.SslCipher = "AES256";
    return p;
}

// Each case changes one member of b only and states whether the two sets must still share a pool:
// user name, server and database ignore case, while the password, the charset and each pooling,
// option and protocol member must match exactly.
TEST(PoolParameters, EqualityFollowsEachMembersRule) {
    // Static so that the capture-less lambda can take its address for IOHandler; only the
    // pointer's identity is compared.
    static int handler = 0;
    struct Case {
        const char* what;
        std::function<void(TMyConnectionParameters&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"user name case", [](auto& p) { p.Login.Username = "CAIXA"; }, true},
        {"server case", [](auto& p) { p.Login.Server = "LOJA.Local"; }, true},
        {"database case, accented", [](auto& p) { p.Login.Database = Ansi("AÇÃO"); }, true},
        {"password case", [](auto& p) { p.Login.Password = "segredo"; }, false},
        {"password trailing blank", [](auto& p) { p.Login.Password = "Segredo "; }, false},
        {"user name", [](auto& p) { p.Login.Username = "caixa2"; }, false},
        {"database", [](auto& p) { p.Login.Database = "acao"; }, false},
        {"port", [](auto& p) { p.Login.Port = 3307; }, false},
        {"connection timeout", [](auto& p) { p.Login.ConnectionTimeout = 120; }, false},
        {"MinPoolSize", [](auto& p) { p.Pooling.MinPoolSize = 1; }, false},
        {"MaxPoolSize", [](auto& p) { p.Pooling.MaxPoolSize = 1; }, false},
        {"ConnectionLifetime", [](auto& p) { p.Pooling.ConnectionLifetime = 60000; }, false},
        {"Validate", [](auto& p) { p.Pooling.Validate = true; }, false},
        {"I/O handler", [](auto& p) { p.IOHandler = &handler; }, false},
        {"Compress", [](auto& p) { p.Login.Compress = true; }, false},
        {"UseUnicode", [](auto& p) { p.Login.UseUnicode = true; }, false},
        {"charset case", [](auto& p) { p.Login.Charset = "LATIN1"; }, false},
        {"protocol", [](auto& p) { p.Login.Protocol = TMyProtocol::mpTCP; }, false},
        {"Embedded", [](auto& p) { p.Login.Embedded = true; }, false},
        {"Direct", [](auto& p) { p.Login.Direct = false; }, false},
        // A connection whose login skipped the cluster checks must not serve one that asks for them.
        {"cluster read wait", [](auto& p) { p.Login.ClusterSyncWait = 1; }, false},
        {"SSL texts without SSL",
         [](auto& p) {
             p.Login.SslCipher = "DES";
             p.Login.SslCA = "ca.pem";
         },
         true},
    };
    for (const Case& k : cases) {
        TMyConnectionParameters a = Base(), b = Base();
        // Both get the same lower-case charset first, so the "charset case" case differs from a in
        // the case of the text alone.
        a.Login.Charset = b.Login.Charset = "latin1";
        k.change(b);
        // Checked in both directions, so a rule that Equals applied to one side only would show up
        // here.
        EXPECT_EQ(a.Equals(b), k.equal) << k.what;
        EXPECT_EQ(b.Equals(a), k.equal) << k.what;
    }
}

// Under mpSSL the four SSL texts join the comparison; each is altered in a fresh copy of b by one
// appended character.
TEST(PoolParameters, SslTextsCountOnlyUnderTheSslProtocol) {
    TMyConnectionParameters a = Base(), b = Base();
    a.Login.Protocol = b.Login.Protocol = TMyProtocol::mpSSL;
    EXPECT_TRUE(a.Equals(b));
    // A pointer to member lets one loop body try each of the four texts in turn.
    for (std::string TLoginParams::*text :
         {&TLoginParams::SslCipher, &TLoginParams::SslCA, &TLoginParams::SslKey, &TLoginParams::SslCert}) {
        TMyConnectionParameters c = b;
        c.Login.*text += "X";
        EXPECT_FALSE(a.Equals(c));
    }
    TMyConnectionParameters c = b;
    // Unlike the server and database names, the cipher is compared by case too: a difference of
    // case alone still splits the pool.
    c.Login.SslCipher = "aes256";  // compared exactly
    EXPECT_FALSE(a.Equals(c));
}

}  // namespace
}  // namespace nota::test
