// Protocol state of one server connection: the login, the command frame and
// the reading of replies. Every failure raises EMySqlException with the
// error's number and text; the protocol connection above (TMySQLConnection)
// is the one place that turns it into the EMyError callers see.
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

    // Connection parameters, set before Connect.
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
    // COM_INIT_DB; the name is kept once the server has accepted it.
    void SelectDatabase(std::string_view database);
    // COM_PING and its OK.
    void Ping();
    // COM_PROCESS_KILL for the server thread `threadId`, and its OK.
    void Kill(uint32_t threadId);
    // COM_QUERY and its reply.
    void Query(std::string_view statement);
    // The reply of a query or of the next result.
    void ReadQueryResult();

    // Rows of the pending result: start reading (nullptr when there is no
    // result, 2014 unless its field list is pending), the next row's column
    // views (nullptr at the end), and dropping what is left.
    [[nodiscard]] TMySqlResultSet* UseResult();
    TMySqlResultSet* PendingResult() const { return pending_.get(); }
    [[nodiscard]] const std::string_view* FetchRow();
    void FreeResult();  // never raises
    // Reads and drops the rows of the result just read, if it has any; an
    // error the server sends among them raises, the result dropped all the
    // same.
    void DiscardRows();

    bool MoreResults() const { return (Status & kMoreResultsExist) != 0; }
    void NextResult();
    // Reads the results after the current one and drops them; the first
    // error among them raises.
    void DiscardMoreResults();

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
