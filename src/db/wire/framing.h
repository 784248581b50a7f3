// Packet framing: every packet is a 3-byte little-endian payload length, a
// sequence number and the payload. Payloads of 0xFFFFFF bytes or more travel
// as a run of full packets closed by a shorter one (possibly empty), and are
// reassembled into one message on reading. The sequence number restarts at
// 0 with every command and must match on every packet received.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "db/wire/byte_buffer.h"
#include "db/wire/packet_reader.h"
#include "db/wire/packet_writer.h"
#include "db/wire/vio.h"

namespace nota {

class TMySqlNet {
public:
    TMySqlNet();
    ~TMySqlNet();

    void SetVio(std::unique_ptr<TMySqlVio> vio);
    TMySqlVio* Vio() const { return vio_.get(); }
    void CloseVio();

    uint8_t Sequence() const { return sequence_; }
    void ResetSequence() { sequence_ = 0; }

    // Building a packet: BeginPacket, the writes into the payload through
    // the writer it returns, then Send.
    TPacketWriter& BeginPacket();
    // Sends the payload, split into as many packets as it needs. A short
    // write raises 2013 with the transport's error text.
    void Send();

    // Reads one message. An error packet (first byte 0xFF) raises the
    // server's error; a short read raises 2013; a sequence mismatch 1156; a
    // message larger than the maximum packet 2020. A message longer than
    // `limit` raises 2027 as soon as a header announces it, before its bytes
    // are read (the login passes a small limit: see kMaxPreLoginMessage).
    TPacketReader ReadMessage();
    TPacketReader ReadMessage(size_t limit);

private:
    void ReadExactly(void* buffer, size_t size);
    [[noreturn]] void RaiseLost() const;

    std::unique_ptr<TMySqlVio> vio_;
    TByteBuffer out_;
    TPacketWriter writer_{out_};
    TByteBuffer in_;
    uint8_t sequence_ = 0;
};

// Raises the error carried by an error packet (the message starts with 0xFF).
[[noreturn]] void RaiseErrorPacket(TPacketReader message);

}  // namespace nota
