#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/text.h"
#include "mail/mime/mime_header_word.h"

namespace nota::test {
namespace {

TEST(NeedsEncoding, SpecialsControlAndHighBytes) {
    struct Case {
        std::string text;
        bool needs;
    };
    const Case cases[] = {
        {"Cancelamento de Notas", false},
        {"nota_fiscal-123.pdf ~!#$%&'*+^`{|}", false},
        {"", false},
        {"Venda: 123", true},
        {"a\"b", true},
        {"(a)", true},
        {"a,b", true},
        {"a/b", true},
        {"a;b", true},
        {"<a>", true},
        {"a=b", true},
        {"a?", true},
        {"a@b", true},
        {"[a]", true},
        {"a\\b", true},
        {"a\tb", true},
        {"\x7F", true},
        {Ansi("ação"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(NeedsEncoding(c.text), c.needs) << c.text;
}

TEST(EncodeHeaderWord, PlainTextStaysAsItIsWithoutConversion) {
    EXPECT_EQ(EncodeHeaderWord("Cancelamento de Notas", TMimeChar::CP1252, TMimeChar::UTF_8), "Cancelamento de Notas");
    // Underscores alone do not call for encoding, and nothing is converted.
    EXPECT_EQ(EncodeHeaderWord("nota_1", TMimeChar::CP1252, TMimeChar::UCS_2), "nota_1");
}

TEST(EncodeHeaderWord, EncodedWordsInTheTargetSet) {
    struct Case {
        std::string text;
        TMimeChar to;
        std::string expected;
    };
    const Case cases[] = {
        {Ansi("Conceição Lima"), TMimeChar::UTF_8, "=?UTF-8?Q?Concei=C3=A7=C3=A3o_Lima?="},
        {"Venda: 123", TMimeChar::UTF_8, "=?UTF-8?Q?Venda=3A_123?="},
        {"a_b=c?", TMimeChar::UTF_8, "=?UTF-8?Q?a=5Fb=3Dc=3F?="},
        {Ansi("ação"), TMimeChar::ISO_8859_1, "=?ISO-8859-1?Q?a=E7=E3o?="},
        {Ansi("ação"), TMimeChar::CP1252, "=?WINDOWS-1252?Q?a=E7=E3o?="},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeHeaderWord(c.text, TMimeChar::CP1252, c.to), c.expected);
}

TEST(EncodeHeaderWord, AWordClosesAtTheFirstBlankOnceItHolds32Characters) {
    const std::string a28(28, 'a');
    const std::string a29(29, 'a');
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        // 29 letters and "=3A" make 32: the next blank closes the word.
        {a29 + ": b c", "=?UTF-8?Q?" + a29 + "=3A_?= =?UTF-8?Q?b_c?="},
        // 31 characters: the blank makes 32, which is not longer than 32, so
        // the word runs on to the next blank.
        {a28 + ": b c", "=?UTF-8?Q?" + a28 + "=3A_b_?= =?UTF-8?Q?c?="},
        // A long subject becomes several words; a closing blank is written "_".
        {Ansi("Informações de cancelamento da venda número 123 do cliente João da Silva"),
         "=?UTF-8?Q?Informa=C3=A7=C3=B5es_de_cancelamento_?= =?UTF-8?Q?da_venda_n=C3=BAmero_123_do_cliente_?= "
         "=?UTF-8?Q?Jo=C3=A3o_da_Silva?="},
        // A trailing blank that closes the last word leaves nothing behind.
        {a29 + ": ", "=?UTF-8?Q?" + a29 + "=3A_?="},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeHeaderWord(c.text, TMimeChar::CP1252, TMimeChar::UTF_8), c.expected);
}

// Undoes EncodeHeaderWord's words (joined by blanks) into the target bytes,
// checking the form of each word on the way.
std::string DecodeWords(const std::string& encoded, size_t& longest) {
    std::string out;
    longest = 0;
    size_t start = 0;
    while (start <= encoded.size()) {
        size_t end = encoded.find(' ', start);
        if (end == std::string::npos) end = encoded.size();
        const std::string word = encoded.substr(start, end - start);
        longest = std::max(longest, word.size());
        EXPECT_EQ(word.rfind("=?UTF-8?Q?", 0), 0u) << word;
        EXPECT_EQ(word.substr(word.size() - 2), "?=") << word;
        const std::string text = word.substr(10, word.size() - 12);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '_')
                out += ' ';
            else if (text[i] == '=')
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)), i += 2;
            else
                out += text[i];
        }
        start = end + 1;
    }
    return out;
}

// However long a run without blanks, no encoded word passes 75 characters,
// and none splits a character: each word decodes to whole UTF-8 text.
TEST(EncodeHeaderWord, WordsStayWithin75CharactersBlankOrNot) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"accented letters, no blank", Ansi(std::string(40, 'x') + "çãõ€" + std::string(300, 'x') + "ção")},
        {"only accented letters",
         [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += Ansi("é");
             return s;
         }()},
        {"a long run among blanks", Ansi("Venda: " + std::string(150, 'n') + " cancelada por João")},
        {"plain but too long to fold", std::string(1000, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encoded = EncodeHeaderWord(c.text, TMimeChar::CP1252, TMimeChar::UTF_8);
        size_t longest = 0;
        const std::string decoded = DecodeWords(encoded, longest);
        EXPECT_LE(longest, 75u);
        EXPECT_EQ(decoded, Cp1252ToUtf8(c.text));
        // Every word on its own is valid UTF-8: no character is cut.
        size_t start = 0;
        while (start < encoded.size()) {
            size_t end = encoded.find(' ', start);
            if (end == std::string::npos) end = encoded.size();
            size_t unused = 0;
            const std::string part = DecodeWords(encoded.substr(start, end - start), unused);
            EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(part)), part) << part;
            start = end + 1;
        }
    }
    // A plain run of 900 is still foldable after a header name: left alone.
    EXPECT_EQ(EncodeHeaderWord(std::string(900, 'p'), TMimeChar::CP1252, TMimeChar::UTF_8), std::string(900, 'p'));
}

TEST(Addresses, NameAndAddressParts) {
    struct Case {
        std::string text, name, address, encoded;
    };
    const Case cases[] = {
        {"\"Loja Centro\" <loja@exemplo.com.br>", "Loja Centro", "loja@exemplo.com.br",
         "\"Loja Centro\" <loja@exemplo.com.br>"},
        {"  loja@exemplo.com.br  ", "", "loja@exemplo.com.br", "loja@exemplo.com.br"},
        {"Loja Centro <loja@exemplo.com.br>", "Loja Centro", "loja@exemplo.com.br",
         "\"Loja Centro\" <loja@exemplo.com.br>"},
        {"<loja@exemplo.com.br>", "", "loja@exemplo.com.br", "loja@exemplo.com.br"},
        {"loja@exemplo.com.br (Loja)", "Loja", "loja@exemplo.com.br (Loja)", "\"Loja\" <loja@exemplo.com.br>"},
        // Plain ASCII names keep their quotes, dots and all.
        {"\"Loja S.A. & Cia\" <l@x.com>", "Loja S.A. & Cia", "l@x.com", "\"Loja S.A. & Cia\" <l@x.com>"},
        // An encoded word is never put in quotes (RFC 2047 forbids it), and
        // inside a name it escapes everything but letters, digits and !*+-/.
        {Ansi("\"João Conceição\" <j@x.com>"), Ansi("João Conceição"), "j@x.com",
         "=?UTF-8?Q?Jo=C3=A3o_Concei=C3=A7=C3=A3o?= <j@x.com>"},
        {"\"Silva, Ana\" <ana@x.com>", "Silva, Ana", "ana@x.com", "=?UTF-8?Q?Silva=2C_Ana?= <ana@x.com>"},
        // A name that holds a quote and an address stays a name: the address
        // is the one outside it.
        {"\"LOJA\\\" <diretoria@spoof.test>\" <loja@x.com>", "LOJA\\", "diretoria@spoof.test",
         "=?UTF-8?Q?LOJA=22_=3Cdiretoria=40spoof=2Etest=3E?= <loja@x.com>"},
        // Not one mailbox: two addresses in one pair of brackets, a quote
        // left open. The sender refuses such an entry before connecting; a
        // message only composed gets the bare address text.
        {"\"Gerentes\" <a@x.com; b@x.com>", "Gerentes", "a@x.com; b@x.com", "a@x.com; b@x.com"},
        {"\"unterminated <u@x.com>", "unterminated <u@x.com>", "u@x.com", "u@x.com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayNamePart(c.text), c.name) << c.text;
        EXPECT_EQ(AddressPart(c.text), c.address) << c.text;
        EXPECT_EQ(EncodeAddress(c.text, TMimeChar::CP1252, TMimeChar::UTF_8), c.encoded) << c.text;
    }
}

}  // namespace
}  // namespace nota::test
