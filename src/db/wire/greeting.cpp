#include "db/wire/greeting.h"

#include "db/wire/errors.h"
#include "db/wire/password.h"
#include "db/wire/protocol.h"

namespace nota {

TServerGreeting ParseGreeting(TPacketReader m) {
    TServerGreeting g;
    g.ProtocolVersion = m.ReadInt1();
    if (g.ProtocolVersion != 10)
        throw EMySqlException::Client(CR_VERSION_ERROR, {std::to_string(g.ProtocolVersion), "10"});
    g.ServerVersion = std::string(m.ReadZString());
    g.ThreadId = m.ReadInt4();
    g.Scramble = std::string(m.ReadBytes(8));
    m.Skip(1);
    const size_t afterFiller = m.Remaining();
    if (afterFiller >= 1) g.Capabilities = m.ReadInt2();
    if (afterFiller >= 18) {
        g.Charset = m.ReadInt1();
        g.Status = m.ReadInt2();
        g.CapabilitiesUpper = m.ReadInt2();
        m.Skip(11);
    }
    if (afterFiller >= 30) g.Scramble += m.ReadBytes(12);
    // The method's name follows the scramble's zero byte; a greeting cut
    // before it leaves the name empty, which means the 4.1 method.
    if ((g.AllCapabilities() & CLIENT_PLUGIN_AUTH) && g.HasFullScramble() && !m.AtEnd()) {
        m.Skip(1);
        if (!m.AtEnd()) g.AuthPluginName = std::string(m.ReadZString());
    }
    return g;
}

uint32_t LoginClientFlags(uint32_t requested, uint32_t stored, uint32_t serverCapabilities, bool ssl) {
    uint32_t flags = requested;
    if (flags & CLIENT_MULTI_STATEMENTS) flags |= CLIENT_MULTI_RESULTS;
    flags |= stored | kClientBaseFlags | CLIENT_CONNECT_WITH_DB | CLIENT_PLUGIN_AUTH;
    if (ssl) flags |= CLIENT_SSL;
    const uint32_t serverDependent = CLIENT_COMPRESS | CLIENT_PROTOCOL_41 | CLIENT_SSL | CLIENT_PLUGIN_AUTH;
    flags &= ~serverDependent | serverCapabilities;
    if ((flags & CLIENT_SSL) && !(ssl || (requested & CLIENT_SSL))) flags &= ~CLIENT_SSL;
    return flags;
}

void WriteLoginHeader(TPacketWriter& out, uint32_t flags) {
    out.WriteInt4(flags);
    out.WriteInt4(kMaxClientPacket);
    out.WriteInt1(kLatin1Charset);
    out.WriteRepeated(0, 23);
}

void WriteLoginPacket(TMySqlNet& net, uint32_t flags, const TServerGreeting& g, std::string_view user,
                      std::string_view password, std::string_view database, std::string_view authResponse,
                      std::string_view pluginName) {
    TPacketWriter& out = net.BeginPacket();
    if (flags & CLIENT_PROTOCOL_41) {
        WriteLoginHeader(out, flags);
    } else {
        out.WriteInt2(static_cast<uint16_t>(flags));
        out.WriteInt3(kMaxClientPacket & 0xFFFF);
    }
    out.WriteZString(user);
    if (flags & CLIENT_PLUGIN_AUTH) {
        // Every field is terminated here, since the method's name follows.
        out.WriteInt1(static_cast<uint8_t>(authResponse.size()));
        out.WriteBytes(authResponse);
        if (flags & CLIENT_CONNECT_WITH_DB) out.WriteZString(database);
        out.WriteZString(pluginName);
        return;
    }
    if (g.Capabilities & CLIENT_SECURE_CONNECTION) {
        if (password.empty()) {
            out.WriteInt1(0);
        } else if (g.HasFullScramble()) {
            out.WriteInt1(20);
            out.WriteBytes(ScramblePassword41(password, g.Scramble));
        } else {
            // Such servers answer later with an exchange of their own.
            out.WriteZString("xxxxxxxx");
        }
    } else if (password.empty()) {
        out.WriteInt1(0);
    } else {
        out.WriteZString(ScramblePasswordOld(password, g.Scramble));
    }
    // The packet ends with the database name without its zero byte. With no
    // name the zero byte stays: without it the database field is missing
    // altogether and servers refuse the login ("Bad handshake"). A server
    // that takes no database gets no field, and nothing is cut, since that
    // would cut the password part.
    if (g.Capabilities & CLIENT_CONNECT_WITH_DB) {
        if (database.empty())
            out.WriteInt1(0);
        else
            out.WriteBytes(database);
    }
}

}  // namespace nota
