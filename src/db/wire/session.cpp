/*
 * Drives one client connection through its life. Connect opens the transport, reads the greeting,
 * optionally switches to TLS and logs in; after that, Command frames every request with a fresh
 * sequence number. Query reads the reply header and the field list into pending_; UseResult,
 * FetchRow and then FreeResult or DiscardRows walk its rows, and NextResult repeats this while
 * Status carries the more-results bit. ResultState enforces the order: a new command raises 2014
 * until the rows are read or freed. Stream-level errors close the transport, so the next call sees
 * a lost connection.
 */
#include "db/wire/session.h"

#include "core/text.h"
#include "db/wire/errors.h"
#include "db/wire/login.h"
#include "db/wire/protocol.h"
#include "db/wire/vio_tcp.h"

namespace nota {

TMySqlSession::TMySqlSession() = default;

TMySqlSession::~TMySqlSession() { net_.CloseVio(); }

void TMySqlSession::CloseOnStreamError(int code) {
    if (code == CR_SERVER_LOST || code == CR_MALFORMED_PACKET || code == CR_NET_PACKET_TOO_LARGE ||
        code == ER_NET_PACKETS_OUT_OF_ORDER)
        net_.CloseVio();
}

void TMySqlSession::Connect(uint32_t requestedFlags) {
    Status = SERVER_STATUS_AUTOCOMMIT;
    if (Host.empty()) Host = "localhost";
    if (Port == 0) Port = kDefaultPort;
    // An installed Vio is kept as it is. A TCP transport is built only when none exists, and then
    // only the default, TCP and SSL protocols are accepted.
    if (net_.Vio() == nullptr) {
        if (Protocol != TMyProtocol::mpDefault && Protocol != TMyProtocol::mpTCP && Protocol != TMyProtocol::mpSSL)
            throw EMySqlException::Client(CR_WRONG_PROTOCOL);
        auto tcp = std::make_unique<TMySqlVioTcp>(Host, Port);
        if (BoundedConnect) tcp->SetConnectTimeout(ConnectTimeout);
        net_.SetVio(std::move(tcp));
    }
    TMySqlVio& vio = *net_.Vio();
    HostInfo = vio.Description();
    vio.SetTimeout(ConnectTimeout);
    if (!vio.Connect()) throw EMySqlException::Client(CR_CONN_HOST_ERROR, {Host, "10061"}, vio.LastError());
    // Any failure from here on, including login errors, closes the transport before rethrowing, so
    // no half-logged-in link stays open.
    try {
        net_.ResetSequence();
        Greeting = ParseGreeting(net_.ReadMessage(kMaxPreLoginMessage));
        RefuseOldAuthentication(Greeting);
        const bool tls = Protocol == TMyProtocol::mpSSL;
        ClientFlags = LoginClientFlags(requestedFlags, ClientFlags, Greeting.AllCapabilities(), tls);
        // Plugin methods need the whole scramble to answer.
        if (!Greeting.HasFullScramble()) ClientFlags &= ~CLIENT_PLUGIN_AUTH;
        // The switch comes before the login request, so credentials cross only the encrypted link.
        if (tls) StartTls();
        TLoginRequest login;
        login.User = User;
        login.Password = Password;
        login.Database = Database;
        login.ClientFlags = ClientFlags;
        login.LinkEncrypted = vio.IsTls();
        login.ServerPublicKey = ServerPublicKey;
        const TPacketReader reply = RunLogin(net_, Greeting, login);
        StoreOk(reply);
    } catch (...) {
        net_.CloseVio();
        throw;
    }
}

// Nothing but the request to switch goes out in clear; a server that does
// not offer TLS is refused before any credential is sent.
void TMySqlSession::StartTls() {
    if (!(Greeting.Capabilities & CLIENT_SSL) || !(ClientFlags & CLIENT_SSL))
        throw EMySqlException::Client(CR_SSL_CONNECTION_ERROR, {},
                                      Ansi("o servidor não oferece TLS e a configuração exige uma conexão cifrada"));
    // Only the login header with the client flags goes out here, as the request to switch;
    // RunLogin sends the full login later over TLS.
    TPacketWriter& out = net_.BeginPacket();
    WriteLoginHeader(out, ClientFlags);
    net_.Send();
    TLinkTlsOptions options = Tls;
    // With no host name configured, the certificate is checked against the host that was connected
    // to.
    if (options.HostName.empty()) options.HostName = Host;
    if (!net_.Vio()->StartTls(options))
        throw EMySqlException::Client(CR_SSL_CONNECTION_ERROR, {}, net_.Vio()->LastError());
    HostInfo = Host + " via SSL";
}

void TMySqlSession::Close() {
    if (IsOpen()) {
        try {
            // Dropping the pending result and resetting the state lets the quit go out even in the
            // middle of a result; remaining rows are not read.
            pending_.reset();
            ResultState = kReady;
            net_.ResetSequence();
            net_.BeginPacket().WriteInt1(COM_QUIT);
            net_.Send();
        } catch (...) {
            // The link may already be gone; closing goes on.
        }
    }
    net_.CloseVio();
}

void TMySqlSession::StoreOk(const TPacketReader& message) {
    const TOkPacket ok =
        ParseOkPacket(message, ClientFlags & CLIENT_PROTOCOL_41, Greeting.Capabilities & CLIENT_TRANSACTIONS);
    AffectedRows = ok.AffectedRows;
    InsertId = ok.InsertId;
    if (ok.HasStatus) Status = ok.Status;
    Warnings = ok.Warnings;
    Info = std::string(ok.Info);
}

void TMySqlSession::Command(uint8_t command, std::string_view payload, bool readReply) {
    if (ResultState != kReady) throw EMySqlException::Client(CR_COMMANDS_OUT_OF_SYNC);
    if (!IsOpen()) throw EMySqlException::Client(CR_SERVER_GONE_ERROR);
    try {
        net_.Vio()->SetTimeout(ReadTimeout);
        // Cleared before sending, so a command whose reply is not an OK, or is not read, shows no
        // values left over from the previous one.
        Info.clear();
        AffectedRows = 0;
        net_.ResetSequence();
        TPacketWriter& out = net_.BeginPacket();
        out.WriteInt1(command);
        out.WriteBytes(payload);
        net_.Send();
        if (readReply) {
            const TPacketReader reply = net_.ReadMessage();
            if (reply.Size() > 0 && reply.At(0) == 0x00) StoreOk(reply);
        }
    } catch (const EMySqlException& e) {
        // Only the stream-level codes close the link; an ordinary server error is rethrown with
        // the transport left open.
        CloseOnStreamError(e.ErrorCode());
        throw;
    }
}

void TMySqlSession::SelectDatabase(std::string_view database) {
    Command(COM_INIT_DB, database, true);
    Database = std::string(database);
}

void TMySqlSession::Ping() { Command(COM_PING, {}, true); }

void TMySqlSession::Kill(uint32_t threadId) {
    char id[4];
    // The id is sent as four bytes, least significant first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) id[i] = static_cast<char>(threadId >> (8 * i));
    Command(COM_PROCESS_KILL, std::string_view(id, 4), true);
}

void TMySqlSession::Query(std::string_view statement) {
    ++QueryCount;
    // Command does not read the reply here, because a query may answer with a result set, which
    // ReadQueryResult handles.
    Command(COM_QUERY, statement, false);
    ReadQueryResult();
}

void TMySqlSession::ReadQueryResult() {
    try {
        while (true) {
            const TPacketReader reply = net_.ReadMessage();
            const uint8_t first = reply.At(0);
            if (first == 0x00) {
                FieldCount = 0;
                StoreOk(reply);
                return;
            }
            if (first == 0xFB) {
                // The server asks for a local file (LOAD DATA LOCAL). Sending
                // files a server names would let any server read this
                // machine's files, and the system never asks for one: the
                // request is answered with an empty file.
                net_.BeginPacket();
                net_.Send();
                continue;
            }
            TPacketReader header = reply;
            // The column count is a length-encoded integer. A header announcing zero columns
            // cannot start a result set, so it is treated as malformed.
            FieldCount = header.ReadLenEncInt();
            if (!header.AtEnd()) header.ReadLenEncInt();  // stored by old servers, not used
            if (FieldCount == 0) throw EMySqlException::Client(CR_MALFORMED_PACKET);
            if (!(Status & SERVER_STATUS_AUTOCOMMIT)) Status |= SERVER_STATUS_IN_TRANS;
            ReadFieldList();
            return;
        }
    } catch (const EMySqlException& e) {
        pending_.reset();
        ResultState = kReady;
        // An error ends the statement: the server sends nothing after it,
        // whatever the last OK or EOF said about further results.
        Status &= static_cast<uint16_t>(~kMoreResultsExist);
        CloseOnStreamError(e.ErrorCode());
        throw;
    }
}

void TMySqlSession::ReadFieldList() {
    // The result is built locally and moved into pending_ only once complete, so a failure midway
    // leaves no half-filled result.
    auto result = std::make_unique<TMySqlResultSet>();
    while (true) {
        const TPacketReader message = net_.ReadMessage();
        if (IsEofPacket(message, 8)) {
            ParseEofPacket(message, Warnings, Status);
            break;
        }
        result->Fields.push_back(ParseFieldPacket(message));
    }
    // The EOF must follow exactly FieldCount column definitions; any other count means the stream
    // and the header disagree.
    if (result->Fields.size() != FieldCount) throw EMySqlException::Client(CR_MALFORMED_PACKET);
    result->Row.resize(result->Fields.size());
    pending_ = std::move(result);
    ResultState = kFieldsPending;
}

TMySqlResultSet* TMySqlSession::UseResult() {
    if (!pending_) return nullptr;
    if (ResultState != kFieldsPending)
        throw EMySqlException::Client(CR_COMMANDS_OUT_OF_SYNC, {}, "mysql.status = " + std::to_string(ResultState));
    ResultState = kReadingRows;
    return pending_.get();
}

const std::string_view* TMySqlSession::FetchRow() {
    if (!pending_ || pending_->Eof) return nullptr;
    try {
        const TPacketReader message = net_.ReadMessage();
        if (IsEofPacket(message, 9)) {
            // The closing EOF updates Status, which MoreResults reads. pending_ is kept, so Fields
            // stays readable after the last row.
            ParseEofPacket(message, Warnings, Status);
            pending_->Eof = true;
            ResultState = kReady;
            return nullptr;
        }
        SplitRowPacket(message, pending_->Fields.size(), pending_->Row);
        return pending_->Row.data();
    } catch (const EMySqlException& e) {
        pending_->Eof = true;
        ResultState = kReady;
        Status &= static_cast<uint16_t>(~kMoreResultsExist);
        CloseOnStreamError(e.ErrorCode());
        throw;
    }
}

void TMySqlSession::FreeResult() {
    // Unread rows are drained so that the next message on the link is the next reply. On a closed
    // link there is nothing to drain.
    if (pending_ && !pending_->Eof && IsOpen()) {
        try {
            while (FetchRow() != nullptr) {}
        } catch (...) {
            // Nothing more can be read; the state is ready again either way.
        }
    }
    pending_.reset();
    ResultState = kReady;
}

void TMySqlSession::DiscardRows() {
    if (FieldCount == 0 || UseResult() == nullptr) return;
    try {
        while (FetchRow() != nullptr) {}
    } catch (...) {
        FreeResult();
        throw;
    }
    FreeResult();
}

void TMySqlSession::NextResult() {
    if (ResultState != kReady) throw EMySqlException::Client(CR_COMMANDS_OUT_OF_SYNC);
    pending_.reset();
    // Set to all ones until an OK sets it, so a result with rows reports the maximum rather than
    // the previous statement's count.
    AffectedRows = ~uint64_t{0};
    ReadQueryResult();
}

void TMySqlSession::DiscardMoreResults() {
    // Each result's OK or final EOF refreshes Status, so the loop ends when the last result clears
    // the bit. An error clears the bit and raises.
    while (MoreResults()) {
        NextResult();
        DiscardRows();
    }
}

}  // namespace nota
