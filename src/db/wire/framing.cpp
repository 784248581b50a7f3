/*
 * Implements the packet framing over a transport the connection owns. Send splits the payload
 * built in out_ behind a 4-byte gap into packets whose headers are written in place; ReadMessage
 * appends packet payloads into in_ until a short packet closes the message, then returns a reader
 * over in_. Both directions share one sequence counter, advanced per packet and reset only by the
 * caller; a message starting with 0xFF is raised as the server's error instead of returned.
 */
#include "db/wire/framing.h"

#include <string>

#include "db/wire/errors.h"
#include "db/wire/protocol.h"

namespace nota {

TMySqlNet::TMySqlNet() : out_(8192), in_(8192) {}

TMySqlNet::~TMySqlNet() = default;

void TMySqlNet::SetVio(std::unique_ptr<TMySqlVio> vio) { vio_ = std::move(vio); }

void TMySqlNet::CloseVio() {
    if (vio_) vio_->Close();
}

// Clearing drops any payload that was never sent, and the sequence is left untouched, so one
// command's packets keep counting.
TPacketWriter& TMySqlNet::BeginPacket() {
    out_.Clear();
    out_.Resize(4);  // header placeholder, filled in by Send
    return writer_;
}

// The detail is the transport's last error text when a transport is set, otherwise empty.
void TMySqlNet::RaiseLost() const {
    throw EMySqlException::Client(CR_SERVER_LOST, {}, vio_ ? std::string_view(vio_->LastError()) : std::string_view());
}

void TMySqlNet::Send() {
    if (!vio_) throw EMySqlException::Client(CR_SERVER_LOST);
    // Each packet's header is written over the 4 bytes just before its chunk
    // (the placeholder, or the tail of the chunk already sent), so a split
    // payload goes out without copying it.
    size_t start = 4;
    size_t left = out_.Size() - 4;
    while (true) {
        // Example: a 0x1000005-byte payload goes out as 0xFFFFFF, 0xFFFFFF and 7 bytes, with
        // sequence numbers n, n+1, n+2.
        const size_t chunk = left >= kMaxPacketPayload ? kMaxPacketPayload : left;
        uint8_t* header = out_.Data() + start - 4;
        header[0] = static_cast<uint8_t>(chunk);
        header[1] = static_cast<uint8_t>(chunk >> 8);
        header[2] = static_cast<uint8_t>(chunk >> 16);
        // The counter is uint8_t, so after 255 it wraps to 0.
        header[3] = sequence_++;
        if (vio_->Write(header, chunk + 4) != chunk + 4) RaiseLost();
        start += chunk;
        left -= chunk;
        // Only a full chunk loops, so a payload of exactly 0xFFFFFF bytes is followed by an empty
        // packet, and an empty payload sends one 4-byte header.
        if (chunk < kMaxPacketPayload) break;
    }
}

void TMySqlNet::ReadExactly(void* buffer, size_t size) {
    if (!vio_ || vio_->Read(buffer, size) != size) RaiseLost();
}

TPacketReader TMySqlNet::ReadMessage() { return ReadMessage(kMaxClientPacket); }

TPacketReader TMySqlNet::ReadMessage(size_t limit) {
    in_.Clear();
    while (true) {
        uint8_t header[4];
        ReadExactly(header, 4);
        const size_t length = size_t{header[0]} | (size_t{header[1]} << 8) | (size_t{header[2]} << 16);
        // Checked before any payload bytes are read, so a mismatch never consumes the payload.
        if (header[3] != sequence_) {
            const std::string detail = "ReceiveHeader: Net packets out of order: received[" +
                                       std::to_string(header[3]) + "], expected[" + std::to_string(sequence_) + "]";
            throw EMySqlException(ER_NET_PACKETS_OUT_OF_ORDER,
                                  FormatMySqlError(ER_NET_PACKETS_OUT_OF_ORDER, {}, detail));
        }
        ++sequence_;
        const size_t at = in_.Size();
        // Counts the bytes already gathered plus the announced length; with a limit of 1000, 900
        // bytes in and a header of 200, 2027 is raised before reading.
        if (at + length > limit && limit < kMaxClientPacket) throw EMySqlException::Client(CR_MALFORMED_PACKET);
        if (at + length > kMaxClientPacket) throw EMySqlException::Client(CR_NET_PACKET_TOO_LARGE);
        in_.Resize(at + length);
        ReadExactly(in_.Data() + at, length);
        // A packet of exactly 0xFFFFFF bytes means another packet continues the message.
        if (length < kMaxPacketPayload) break;
    }
    TPacketReader message(in_.Data(), in_.Size());
    // An empty message has no marker byte and is returned as is.
    if (message.Size() > 0 && message.At(0) == 0xFF) RaiseErrorPacket(message);
    return message;
}

// The reader is a copy, so skipping here leaves the caller's reader where it was.
void RaiseErrorPacket(TPacketReader message) {
    message.Skip(1);
    const int code = static_cast<int16_t>(message.ReadInt2());
    std::string_view text = message.ReadZString();
    throw EMySqlException::Server(code, text);
}

}  // namespace nota
