// Protocol state of one server connection: the login, the command frame and
// the reading of replies. Raises EMySqlException; the API layer above turns
// that into a stored error number and text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/wire/connect_params.h"
#include "db/wire/greeting.h"
#include "db/wire/framing.h"
#include "db/wire/replies.h"
#include "db/wire/vio.h"

namespace nota {

// A result whose rows are being read straight from the connection.
struct TMySqlResultSet {
    std::vector<TFieldPacket> Fields;
    // The current row: one view per column into the connection's packet
    // buffer, valid until the next read. NULL has a null data().
    std::vector<std::string_view> Row;
    bool Eof = false;
};

class TMySqlSession {
public:
    // Result state.
    enum : int { kReady = 0, kFieldsPending = 1, kReadingRows = 2 };

    TMySqlSession();
    ~TMySqlSession();
    TMySqlSession(const TMySqlSession&) = delete;
    TMySqlSession& operator=(const TMySqlSession&) = delete;

    // Connection parameters (filled by the API's options and connect).
    std::string Host, User, Password, Database;
    int Port = 0;
    int ConnectTimeout = 0;  // seconds
    int ReadTimeout = 0;     // seconds, 0 = none
    TMyProtocol Protocol = TMyProtocol::mpDefault;
    uint32_t ClientFlags = 0;
    std::string HostInfo;
    // With protocol mpSSL: how the certificate is checked.
    TLinkTlsOptions Tls;
    // The server's RSA public key (PEM) for caching_sha2_password on a plain
    // link, so it is not taken from the link itself; empty to ask for it.
    std::string ServerPublicKey;
    // The TCP connect itself bounded by ConnectTimeout (a list of servers).
    bool BoundedConnect = false;

    // Greeting values.
    TServerGreeting Greeting;

    // Last error, as stored by the API.
    int LastErrno = 0;
    std::string LastError;

    // Values of the last OK packet and result header.
    uint64_t AffectedRows = 0;
    uint64_t InsertId = 0;
    uint16_t Status = 0;
    uint16_t Warnings = 0;
    std::string Info;
    uint64_t FieldCount = 0;
    int ResultState = kReady;
    // COM_QUERY messages sent on this session (to see which operations reach
    // the server and which stay in memory).
    uint64_t QueryCount = 0;

    // Uses `vio` instead of a TCP transport on the next Connect.
    void InstallVio(std::unique_ptr<TMySqlVio> vio) { net_.SetVio(std::move(vio)); }
    TMySqlNet& Net() { return net_; }
    bool IsOpen() const { return net_.Vio() != nullptr && net_.Vio()->IsOpen(); }

    // Opens the transport and logs in with the parameters above.
    void Connect(uint32_t requestedFlags);
    // COM_QUIT (no reply read) and the transport closed; never raises.
    void Close();

    // The command frame: raises 2014 while a result is pending; reads the
    // reply unless `readReply` is false.
    void Command(uint8_t command, std::string_view payload, bool readReply);
    // COM_QUERY and its reply.
    void Query(std::string_view statement);
    // The reply of a query or of the next result.
    void ReadQueryResult();

    // Rows of the pending result: start reading (2014 unless a field list is
    // pending), next row (false at the end), and dropping what is left.
    TMySqlResultSet* UseResult();
    TMySqlResultSet* PendingResult() const { return pending_.get(); }
    bool FetchRow();
    void FreeResult();  // never raises

    bool MoreResults() const { return (Status & kMoreResultsExist) != 0; }
    void NextResult();

private:
    // SERVER_MORE_RESULTS_EXISTS. The public header reaches this file, and
    // protocol.h's names are macros in other client libraries' headers (the
    // benchmark includes one), so it is not included here.
    static constexpr uint16_t kMoreResultsExist = 8;

    void StartTls();
    void ReadFieldList();
    void StoreOk(const TPacketReader& message);
    // The stream cannot be trusted after a short read, a malformed or
    // oversized packet or a sequence mismatch: the transport is closed so the
    // next command fails as a lost connection instead of misreading.
    void CloseOnStreamError(int code);

    TMySqlNet net_;
    std::unique_ptr<TMySqlResultSet> pending_;
};

}  // namespace nota
