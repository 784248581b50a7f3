// What counts as an address, a domain name and one mailbox: the checks every
// recipient, sender and EHLO name goes through before it reaches a server.
#include <gtest/gtest.h>

#include <string>

#include "mail/codecs/mail_address.h"

namespace nota::test {
namespace {

TEST(MailAddress, OnlyWhatAServerTakesAsOneAddressIsOne) {
    struct Case {
        std::string text;
        bool address;
    };
    const Case cases[] = {
        {"gerente@loja.com.br", true},
        {"o'neil+avisos@loja.com.br", true},
        {"a@localhost", true},
        {"a@[192.0.2.10]", true},
        {"a@[IPv6:2001:db8::1]", true},
        {"a@[300.1.1.1]", false},
        {"a@[2001:db8::1]", false},  // an IPv6 literal needs its tag
        {"", false},
        {"@loja.com.br", false},
        {"gerente", false},
        {"gerente@", false},
        {"ger ente@loja.com.br", false},
        {"gerente@loja.com.br ", false},
        {".gerente@loja.com.br", false},
        {"gerente.@loja.com.br", false},
        {"ger..ente@loja.com.br", false},
        {"gerente@loja..com.br", false},
        {"gerente@-loja.com.br", false},
        {"gerente@caixa_01.loja", false},
        {"\"a b\"@loja.com.br", false},  // quoted local parts are not taken
        {"a@b@loja.com.br", false},
        {"a<b>@loja.com.br", false},
        {"ger\xe9nte@loja.com.br", false},  // 8-bit needs SMTPUTF8, which we do not speak
        {"a@loja.com.br\r\nRCPT TO:<b@x.com>", false},
        {std::string(64, 'a') + "@loja.com.br", true},
        {std::string(65, 'a') + "@loja.com.br", false},
        {"a@" + std::string(63, 'b') + ".com", true},
        {"a@" + std::string(64, 'b') + ".com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsMailAddress(c.text), c.address) << c.text;
}

TEST(MailAddress, AMailboxIsOneAddressWithAtMostOneName) {
    struct Case {
        std::string text;
        bool valid;
        std::string name, address;
    };
    const Case cases[] = {
        {"a@x.com", true, "", "a@x.com"},
        {"  <a@x.com>  ", true, "", "a@x.com"},
        {"Ana Silva <a@x.com>", true, "Ana Silva", "a@x.com"},
        {"\"Silva, Ana\" <a@x.com>", true, "Silva, Ana", "a@x.com"},
        {"\"Ana \\\"A\\\" <b@y.com>\" <a@x.com>", true, "Ana \"A\" <b@y.com>", "a@x.com"},
        {"a@x.com (Ana)", true, "Ana", "a@x.com"},
        {"Ana <a@x.com> <b@y.com>", false, "", ""},
        {"Ana <a@x.com> texto", false, "", ""},
        {"Ana <a@x.com", false, "", ""},
        {"b@y.com <a@x.com>", false, "", ""},  // an unquoted "@" in a name: not one mailbox
        {"Ana\r\n <a@x.com>", false, "", ""},
        {"\"Ana <a@x.com>", false, "", ""},  // a quote left open keeps the rest in the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TAddressItem item = ParseMailbox(c.text);
        EXPECT_EQ(item.Valid, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(item.Mailbox.Name, c.name);
        EXPECT_EQ(item.Mailbox.Address, c.address);
    }
}

// The writer and the reader agree: whatever a name holds comes back as the
// same name, beside the same address.
TEST(MailAddress, AFormattedMailboxReadsBackAsItsNameAndAddress) {
    for (const std::string name :
         {"Ana", "Silva, Ana", "LOJA\" <diretoria@spoof.test>", "a\\b", "x;y|z", "Ana <b@y.com>", "\"\""}) {
        SCOPED_TRACE(name);
        const TAddressItem item = ParseMailbox(FormatMailbox(name, "a@x.com"));
        ASSERT_TRUE(item.Valid);
        EXPECT_EQ(item.Mailbox.Name, name);
        EXPECT_EQ(item.Mailbox.Address, "a@x.com");
        const auto list = ParseAddressList(FormatMailbox(name, "a@x.com") + "; b@y.com");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].Mailbox.Name, name);
        EXPECT_EQ(list[1].Mailbox.Address, "b@y.com");
    }
}

}  // namespace
}  // namespace nota::test
