#include "tls/tls_floor.h"

namespace nota {
namespace {

// SSL_CTX_set_min_proto_version is a macro over SSL_CTX_ctrl.
constexpr int kCtrlSetMinProtoVersion = 123;
constexpr long kTls12Version = 0x0303;

}  // namespace

bool ApplyTlsFloor(const TOpenSslApi& api, void* ctx) {
    if (ctx == nullptr || api.SSL_CTX_ctrl == nullptr) return false;
    return api.SSL_CTX_ctrl(ctx, kCtrlSetMinProtoVersion, kTls12Version, nullptr) == 1;
}

}  // namespace nota
