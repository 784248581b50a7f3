#include "db/pool_parameters.h"

#include "core/text.h"
#include "db/connection.h"

namespace nota {

bool TMyConnectionParameters::Equals(const TMyConnectionParameters& o) const {
    if (MinPoolSize != o.MinPoolSize || MaxPoolSize != o.MaxPoolSize || ConnectionLifetime != o.ConnectionLifetime ||
        Validate != o.Validate)
        return false;
    if (!AnsiSameText(Username, o.Username) || !AnsiSameText(Server, o.Server) || Password != o.Password ||
        !AnsiSameText(Database, o.Database))
        return false;
    if (Port != o.Port || IOHandler != o.IOHandler || ConnectionTimeout != o.ConnectionTimeout)
        return false;
    if (Compress != o.Compress || UseUnicode != o.UseUnicode || Charset != o.Charset || Protocol != o.Protocol ||
        Embedded != o.Embedded || Direct != o.Direct)
        return false;
    if (Protocol == TMyProtocol::mpSSL &&
        (SslCipher != o.SslCipher || SslCA != o.SslCA || SslKey != o.SslKey || SslCert != o.SslCert))
        return false;
    return true;
}

TMyConnectParams TMyConnectionParameters::ConnectParams() const {
    TMyConnectParams p;
    p.Server = Server;
    p.Port = Port;
    p.Database = Database;
    p.Username = Username;
    p.Password = Password;
    p.ConnectionTimeout = ConnectionTimeout;
    p.Compress = Compress;
    p.UseUnicode = UseUnicode;
    p.Charset = Charset;
    p.Protocol = Protocol;
    p.Embedded = Embedded;
    p.Direct = Direct;
    return p;
}

TMyConnectionParameters PoolParametersOf(const TMyConnection& c) {
    TMyConnectionParameters p;
    p.MinPoolSize = c.PoolingOptions.MinPoolSize;
    p.MaxPoolSize = c.PoolingOptions.MaxPoolSize;
    p.ConnectionLifetime = c.PoolingOptions.ConnectionLifetime;
    p.Validate = c.PoolingOptions.Validate;
    p.Username = c.Username();
    p.Server = c.Server();
    p.Password = c.Password();
    p.Database = c.Database();
    p.Port = c.Port();
    p.ConnectionTimeout = c.ConnectionTimeout;
    p.Compress = c.Options.Compress;
    p.UseUnicode = c.Options.UseUnicode;
    p.Charset = c.Options.Charset;
    p.Protocol = c.Options.Protocol;
    p.Embedded = c.Options.Embedded;
    p.Direct = c.Options.Direct;
    return p;
}

}  // namespace nota
