// Feeds arbitrary bytes to the client as if a server had sent them. Whatever
// arrives, the client must raise one of its own errors (lost connection,
// malformed packet, a server error, a conversion error) and never read past
// a packet, hang or crash.
//
// The first byte picks what the rest is:
//   0: the whole server side of a session: greeting, the login exchange
//      (method switches, extra data of caching_sha2_password, a public key),
//      then the replies to a query read through a record set (the greeting
//      and login replies are bounded: a header announcing more than 64 KB
//      must fail before its bytes are waited for);
//   1: only the replies to a query, after a login the harness supplies; the
//      results after the first are drained and an error among them raised;
//   2: a column value given to every text-to-value conversion, and each
//      number read back through the literal written for it, which must give
//      the same value again.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "db/wire/value_from_wire.h"
#include "db/wire/memory_vio.h"
#include "db/wire/mysql_connection.h"
#include "db/wire/recordset.h"
#include "db/wire/value_to_literal.h"

namespace {

std::string Packet(uint8_t seq, std::string_view payload) {
    std::string p;
    p += static_cast<char>(payload.size());
    p += static_cast<char>(payload.size() >> 8);
    p += static_cast<char>(payload.size() >> 16);
    p += static_cast<char>(seq);
    p += payload;
    return p;
}

// A 4.1 greeting and an OK to the login.
std::string LoginPrefix() {
    std::string g = std::string("\x0a") + "5.5.5-fuzz" + '\0' + std::string("\x01\0\0\0", 4) + "abcdefgh" + '\0';
    g += std::string("\xff\xf7\x08\x02\x00", 5) + std::string(13, '\0') + "ijklmnopqrst" + '\0';
    return Packet(0, g) + Packet(2, std::string("\0\0\0\x02\0\0\0", 7));
}

void RunSession(std::string input) {
    nota::TMySQLConnection c;
    nota::TLoginParams p;
    p.Username = "u";
    p.Password = "p";
    p.Database = "d";
    c.SetParams(p);
    c.InstallVio(std::make_unique<nota::TMySqlVioMemory>(std::move(input)));
    try {
        c.Connect();
    } catch (const nota::Exception&) {
        return;
    }
    // The same reply stream is read as a record set and, for what is left,
    // as plain executions with every further result.
    for (int round = 0; round < 3 && c.IsConnected(); ++round) {
        try {
            nota::TMySQLRecordset rs(&c);
            rs.FetchRows = 3;
            rs.Options.NullForZeroDate = round != 1;
            rs.Command().SetSQL("SELECT 1");
            rs.Open();
            for (const nota::TRecordItem* it = rs.First(); it; it = it->Next) {
                for (size_t col = 0; col < rs.ColumnCount(); ++col) {
                    const nota::TVariant v = rs.GetValue(it->Record(), col);
                    (void)v.AsString();
                    (void)rs.GetFloat(it->Record(), col);
                }
            }
        } catch (const nota::Exception&) {}
        try {
            c.ExecuteDiscard("DO 1");
        } catch (const nota::Exception&) {}
    }
}

void RunConversions(std::string_view text) {
    nota::TDateTime t;
    auto guarded = [](auto&& f) {
        try {
            f();
        } catch (const nota::Exception&) {}
    };
    (void)nota::ColumnToInteger(text);
    (void)nota::ColumnBitsToInteger(text);
    guarded([&] {
        const double v = nota::ColumnToFloat(text);
        // The literal a statement gets for this value must read back as it.
        const std::string literal = nota::ProtocolFloatText(v);
        if (std::isfinite(v) && std::strtod(literal.c_str(), nullptr) != v) std::abort();
    });
    // A 64-bit value's digits, signed or unsigned, read back to the same bits.
    const uint64_t bits = static_cast<uint64_t>(nota::ColumnBitsToInteger(text));
    const std::string digits = nota::TVariant::FromUnsigned(bits).AsString();
    uint64_t back = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), back);
    if (back != bits) std::abort();
    (void)nota::ColumnToDate(text, t);
    (void)nota::ColumnToDateTime(text, t);
    for (uint32_t length : {2u, 4u, 6u, 8u, 10u, 12u, 14u, 19u, 26u, static_cast<uint32_t>(text.size())})
        guarded([&] { (void)nota::ColumnToTimestamp(text, length, t); });
    guarded([&] { (void)nota::ColumnToTime(text, "f"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: RunSession(std::string(rest)); break;
        case 1: RunSession(LoginPrefix() + std::string(rest)); break;
        default: RunConversions(rest);
    }
    return 0;
}
