/*
 * Decides whether two parameter sets may share a pool. It compares the pooling options first, then
 * the login fields group by group, and returns false at the first group that differs.
 */
#include "db/pool_parameters.h"

#include "core/text.h"

namespace nota {

bool TMyConnectionParameters::Equals(const TMyConnectionParameters& other) const {
    const TPoolingOptions& p = Pooling;
    const TPoolingOptions& op = other.Pooling;
    if (p.MinPoolSize != op.MinPoolSize || p.MaxPoolSize != op.MaxPoolSize ||
        p.ConnectionLifetime != op.ConnectionLifetime || p.Validate != op.Validate)
        return false;
    const TLoginParams& l = Login;
    const TLoginParams& ol = other.Login;
    // User, server and database names compare case-insensitively, but the password compares byte
    // for byte.
    if (!AnsiSameText(l.Username, ol.Username) || !AnsiSameText(l.Server, ol.Server) || l.Password != ol.Password ||
        !AnsiSameText(l.Database, ol.Database))
        return false;
    if (l.Port != ol.Port || IOHandler != other.IOHandler || l.ConnectionTimeout != ol.ConnectionTimeout) return false;
    if (l.Compress != ol.Compress || l.UseUnicode != ol.UseUnicode || l.Charset != ol.Charset ||
        l.Protocol != ol.Protocol || l.Embedded != ol.Embedded || l.Direct != ol.Direct)
        return false;
    // Protocols already matched above, so testing this side alone covers both. Under any other
    // protocol, differing SSL fields are ignored.
    if (l.Protocol == TMyProtocol::mpSSL &&
        (l.SslCipher != ol.SslCipher || l.SslCA != ol.SslCA || l.SslKey != ol.SslKey || l.SslCert != ol.SslCert ||
         l.SslVerifyCert != ol.SslVerifyCert || l.SslVerifyHost != ol.SslVerifyHost))
        return false;
    if (l.ServerPublicKeyFile != ol.ServerPublicKeyFile) return false;
    if (l.ClusterSyncWait != ol.ClusterSyncWait) return false;
    return true;
}

}  // namespace nota
