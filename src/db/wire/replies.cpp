#include "db/wire/replies.h"

#include "db/wire/errors.h"

namespace nota {

TOkPacket ParseOkPacket(TPacketReader m, bool protocol41, bool transactions) {
    TOkPacket ok;
    m.ReadLenEncInt();  // field count 0
    ok.AffectedRows = m.ReadLenEncInt();
    ok.InsertId = m.ReadLenEncInt();
    if (protocol41 || transactions) {
        ok.Status = m.ReadInt2();
        ok.HasStatus = true;
    }
    if (protocol41) ok.Warnings = m.ReadInt2();
    ok.Info = m.ReadRest();
    return ok;
}

bool IsEofPacket(const TPacketReader& m, size_t limit) { return m.Size() > 0 && m.Size() < limit && m.At(0) == 0xFE; }

void ParseEofPacket(TPacketReader m, uint16_t& warnings, uint16_t& status) {
    m.Skip(1);
    if (m.AtEnd()) return;
    warnings = m.ReadInt2();
    status = m.ReadInt2();
}

TFieldPacket ParseFieldPacket(TPacketReader m) {
    TFieldPacket f;
    bool isNull;
    m.ReadLenEncString(isNull);  // catalog
    f.Database = std::string(m.ReadLenEncString(isNull));
    f.Table = std::string(m.ReadLenEncString(isNull));
    f.OrgTable = std::string(m.ReadLenEncString(isNull));
    f.Name = std::string(m.ReadLenEncString(isNull));
    f.OrgName = std::string(m.ReadLenEncString(isNull));
    TPacketReader block(m.ReadLenEncString(isNull));
    if (block.Size() < 12) throw EMySqlException::Client(CR_MALFORMED_PACKET);
    f.Charset = block.ReadInt2();
    f.Length = block.ReadInt4();
    f.Type = block.ReadInt1();
    f.Flags = block.ReadInt2();
    f.Decimals = static_cast<uint8_t>(block.ReadInt2());
    // The block is the last value of a field packet; a packet that goes on
    // after it is not one this client understands.
    if (!m.AtEnd()) throw EMySqlException::Client(CR_MALFORMED_PACKET);
    return f;
}

void SplitRowPacket(TPacketReader m, size_t columns, std::vector<std::string_view>& values) {
    if (values.size() != columns) values.resize(columns);
    // Row values are nearly always shorter than 251 bytes, so their length
    // is one byte: that case is read straight from the bytes; the rest goes
    // through the checked reader.
    const std::string_view whole = m.Whole();
    const char* p = whole.data();
    const char* const end = p + whole.size();
    for (size_t i = 0; i < columns; ++i) {
        if (p < end && static_cast<unsigned char>(*p) < 251) {
            const size_t n = static_cast<unsigned char>(*p++);
            if (n > static_cast<size_t>(end - p)) throw EMySqlException::Client(CR_MALFORMED_PACKET);
            values[i] = std::string_view(p, n);
            p += n;
            continue;
        }
        TPacketReader rest(std::string_view(p, static_cast<size_t>(end - p)));
        bool isNull;
        const std::string_view v = rest.ReadLenEncString(isNull);
        values[i] = isNull ? std::string_view() : v;
        p += rest.Position();
    }
    // Bytes after the last column mean the row does not have the layout
    // the field list announced.
    if (p != end) throw EMySqlException::Client(CR_MALFORMED_PACKET);
}

}  // namespace nota
