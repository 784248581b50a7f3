#include "db/wire/ed25519.h"

#include <cstring>
#include <vector>

namespace nota {
namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;

// --- the field of integers modulo p = 2^255 - 19, five limbs of 51 bits ---

constexpr u64 kMask51 = (u64{1} << 51) - 1;

struct Fe {
    u64 v[5];
};

void Carry(Fe& h) {
    for (int i = 0; i < 4; ++i) {
        h.v[i + 1] += h.v[i] >> 51;
        h.v[i] &= kMask51;
    }
    h.v[0] += 19 * (h.v[4] >> 51);
    h.v[4] &= kMask51;
    h.v[1] += h.v[0] >> 51;
    h.v[0] &= kMask51;
}

Fe FeSmall(u64 n) { return Fe{{n, 0, 0, 0, 0}}; }

Fe FeFromBytes(const uint8_t* s) {
    u64 w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = 0;
        for (int b = 7; b >= 0; --b) w[i] = (w[i] << 8) | s[8 * i + b];
    }
    Fe h;
    h.v[0] = w[0] & kMask51;
    h.v[1] = ((w[0] >> 51) | (w[1] << 13)) & kMask51;
    h.v[2] = ((w[1] >> 38) | (w[2] << 26)) & kMask51;
    h.v[3] = ((w[2] >> 25) | (w[3] << 39)) & kMask51;
    h.v[4] = (w[3] >> 12) & kMask51;
    return h;
}

// The canonical 32 little-endian bytes (fully reduced below p).
void FeToBytes(uint8_t* out, Fe h) {
    Carry(h);
    Carry(h);
    // q is 1 exactly when h >= p.
    u64 q = (h.v[0] + 19) >> 51;
    for (int i = 1; i < 5; ++i) q = (h.v[i] + q) >> 51;
    h.v[0] += 19 * q;
    for (int i = 0; i < 4; ++i) {
        h.v[i + 1] += h.v[i] >> 51;
        h.v[i] &= kMask51;
    }
    h.v[4] &= kMask51;
    const u64 w[4] = {h.v[0] | (h.v[1] << 51), (h.v[1] >> 13) | (h.v[2] << 38), (h.v[2] >> 26) | (h.v[3] << 25),
                      (h.v[3] >> 39) | (h.v[4] << 12)};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 8; ++b) out[8 * i + b] = static_cast<uint8_t>(w[i] >> (8 * b));
}

Fe Add(const Fe& a, const Fe& b) {
    Fe h;
    for (int i = 0; i < 5; ++i) h.v[i] = a.v[i] + b.v[i];
    Carry(h);
    return h;
}

// a - b computed as a + 4p - b, so no limb goes below zero.
Fe Sub(const Fe& a, const Fe& b) {
    constexpr u64 kFourP0 = 4 * ((u64{1} << 51) - 19);
    constexpr u64 kFourPi = 4 * kMask51;
    Fe h;
    h.v[0] = a.v[0] + kFourP0 - b.v[0];
    for (int i = 1; i < 5; ++i) h.v[i] = a.v[i] + kFourPi - b.v[i];
    Carry(h);
    return h;
}

Fe Mul(const Fe& f, const Fe& g) {
    const u64 g1 = 19 * g.v[1], g2 = 19 * g.v[2], g3 = 19 * g.v[3], g4 = 19 * g.v[4];
    const u64* a = f.v;
    const u128 r0 = (u128)a[0] * g.v[0] + (u128)a[1] * g4 + (u128)a[2] * g3 + (u128)a[3] * g2 + (u128)a[4] * g1;
    const u128 r1 = (u128)a[0] * g.v[1] + (u128)a[1] * g.v[0] + (u128)a[2] * g4 + (u128)a[3] * g3 + (u128)a[4] * g2;
    const u128 r2 = (u128)a[0] * g.v[2] + (u128)a[1] * g.v[1] + (u128)a[2] * g.v[0] + (u128)a[3] * g4 + (u128)a[4] * g3;
    const u128 r3 =
        (u128)a[0] * g.v[3] + (u128)a[1] * g.v[2] + (u128)a[2] * g.v[1] + (u128)a[3] * g.v[0] + (u128)a[4] * g4;
    const u128 r4 =
        (u128)a[0] * g.v[4] + (u128)a[1] * g.v[3] + (u128)a[2] * g.v[2] + (u128)a[3] * g.v[1] + (u128)a[4] * g.v[0];
    u128 c;
    Fe h;
    c = r0 >> 51;
    h.v[0] = static_cast<u64>(r0) & kMask51;
    const u128 s1 = r1 + c;
    c = s1 >> 51;
    h.v[1] = static_cast<u64>(s1) & kMask51;
    const u128 s2 = r2 + c;
    c = s2 >> 51;
    h.v[2] = static_cast<u64>(s2) & kMask51;
    const u128 s3 = r3 + c;
    c = s3 >> 51;
    h.v[3] = static_cast<u64>(s3) & kMask51;
    const u128 s4 = r4 + c;
    c = s4 >> 51;
    h.v[4] = static_cast<u64>(s4) & kMask51;
    h.v[0] += static_cast<u64>(c) * 19;
    h.v[1] += h.v[0] >> 51;
    h.v[0] &= kMask51;
    return h;
}

Fe SquareTimes(Fe a, int n) {
    while (n-- > 0) a = Mul(a, a);
    return a;
}

// 1/a = a^(p-2), p - 2 = 2^255 - 21, by the usual chain of 254 squarings
// and 11 multiplications.
Fe Invert(const Fe& z) {
    const Fe z2 = Mul(z, z);
    const Fe z9 = Mul(SquareTimes(z2, 2), z);
    const Fe z11 = Mul(z9, z2);
    const Fe z2_5_0 = Mul(Mul(z11, z11), z9);                // z^(2^5 - 1)
    const Fe z2_10_0 = Mul(SquareTimes(z2_5_0, 5), z2_5_0);  // z^(2^10 - 1)
    const Fe z2_20_0 = Mul(SquareTimes(z2_10_0, 10), z2_10_0);
    const Fe z2_40_0 = Mul(SquareTimes(z2_20_0, 20), z2_20_0);
    const Fe z2_50_0 = Mul(SquareTimes(z2_40_0, 10), z2_10_0);
    const Fe z2_100_0 = Mul(SquareTimes(z2_50_0, 50), z2_50_0);
    const Fe z2_200_0 = Mul(SquareTimes(z2_100_0, 100), z2_100_0);
    const Fe z2_250_0 = Mul(SquareTimes(z2_200_0, 50), z2_50_0);  // z^(2^250 - 1)
    return Mul(SquareTimes(z2_250_0, 5), z11);                    // z^(2^255 - 21)
}

// Chooses b when `take` is 1, a when 0, without a branch.
void Select(Fe& a, const Fe& b, u64 take) {
    const u64 mask = 0 - take;
    for (int i = 0; i < 5; ++i) a.v[i] ^= mask & (a.v[i] ^ b.v[i]);
}

// --- points of the twisted Edwards curve -x^2 + y^2 = 1 + d x^2 y^2 ---

struct Point {
    Fe X, Y, Z, T;  // extended coordinates: x = X/Z, y = Y/Z, xy = T/Z
};

const Fe& TwoD() {
    static const Fe value = [] {
        // d = -121665 / 121666
        const Fe d = Mul(Sub(FeSmall(0), FeSmall(121665)), Invert(FeSmall(121666)));
        return Add(d, d);
    }();
    return value;
}

const Point& BasePoint() {
    static const Point b = [] {
        static const uint8_t x[32] = {0x1a, 0xd5, 0x25, 0x8f, 0x60, 0x2d, 0x56, 0xc9, 0xb2, 0xa7, 0x25,
                                      0x95, 0x60, 0xc7, 0x2c, 0x69, 0x5c, 0xdc, 0xd6, 0xfd, 0x31, 0xe2,
                                      0xa4, 0xc0, 0xfe, 0x53, 0x6e, 0xcd, 0xd3, 0x36, 0x69, 0x21};
        uint8_t y[32];
        std::memset(y, 0x66, sizeof y);
        y[0] = 0x58;
        Point p{FeFromBytes(x), FeFromBytes(y), FeSmall(1), {}};
        p.T = Mul(p.X, p.Y);
        return p;
    }();
    return b;
}

// The unified addition law: valid for doubling and for the neutral point.
Point AddPoints(const Point& p, const Point& q) {
    const Fe a = Mul(Sub(p.Y, p.X), Sub(q.Y, q.X));
    const Fe b = Mul(Add(p.Y, p.X), Add(q.Y, q.X));
    const Fe c = Mul(Mul(p.T, TwoD()), q.T);
    const Fe zz = Mul(p.Z, q.Z);
    const Fe d = Add(zz, zz);
    const Fe e = Sub(b, a), f = Sub(d, c), g = Add(d, c), h = Add(b, a);
    return Point{Mul(e, f), Mul(g, h), Mul(f, g), Mul(e, h)};
}

// Every multiple j * 16^i * B (i < 64, j < 16), made once per process: a
// multiplication of B is then 64 additions of looked-up points, one per
// 4-bit digit of the scalar, instead of 256 doublings and additions.
const std::vector<Point>& BaseTable() {
    static const std::vector<Point> table = [] {
        std::vector<Point> t(64 * 16);
        const Point neutral{FeSmall(0), FeSmall(1), FeSmall(1), FeSmall(0)};
        Point p = BasePoint();
        for (size_t i = 0; i < 64; ++i) {
            t[i * 16] = neutral;
            t[i * 16 + 1] = p;
            for (size_t j = 2; j < 16; ++j) t[i * 16 + j] = AddPoints(t[i * 16 + j - 1], p);
            p = AddPoints(t[i * 16 + 15], p);  // 16^(i+1) * B
        }
        return t;
    }();
    return table;
}

// scalar * B, the scalar as 32 little-endian bytes. Every entry of a row is
// read and the wanted one kept by masks, so the digits leave no trace in
// which memory was touched.
Point MultiplyBase(const uint8_t* scalar) {
    const std::vector<Point>& table = BaseTable();
    Point r{FeSmall(0), FeSmall(1), FeSmall(1), FeSmall(0)};
    for (size_t i = 0; i < 64; ++i) {
        const u64 digit = (scalar[i / 2] >> (4 * (i % 2))) & 15;
        Point t = table[i * 16];
        for (u64 j = 1; j < 16; ++j) {
            const u64 take = ((j ^ digit) - 1) >> 63;  // 1 exactly when j == digit
            const Point& c = table[i * 16 + j];
            Select(t.X, c.X, take);
            Select(t.Y, c.Y, take);
            Select(t.Z, c.Z, take);
            Select(t.T, c.T, take);
        }
        r = AddPoints(r, t);
    }
    return r;
}

void EncodePoint(uint8_t* out, const Point& p) {
    const Fe zi = Invert(p.Z);
    uint8_t x[32];
    FeToBytes(x, Mul(p.X, zi));
    FeToBytes(out, Mul(p.Y, zi));
    out[31] |= static_cast<uint8_t>((x[0] & 1) << 7);
}

// --- scalars modulo the group order L = 2^252 + 27742317777372353535851937790883648493 ---

struct Scalar {
    u64 w[4] = {0, 0, 0, 0};  // little-endian words, always below L
};

constexpr u64 kL[4] = {0x5812631a5cf5d3edULL, 0x14def9dea2f79cd6ULL, 0, 0x1000000000000000ULL};

// r - L when r >= L, else r, without a branch on r.
void ReduceOnce(Scalar& r) {
    u64 t[4];
    u64 borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 d = (u128)r.w[i] - kL[i] - borrow;
        t[i] = static_cast<u64>(d);
        borrow = static_cast<u64>(d >> 64) & 1;
    }
    const u64 keep = 0 - borrow;  // all ones when r < L
    for (int i = 0; i < 4; ++i) r.w[i] = (r.w[i] & keep) | (t[i] & ~keep);
}

// A little-endian number of any length, modulo L, one bit at a time from
// the top: r = 2r + bit stays below 2L, so one subtraction keeps it below L.
Scalar ReduceBytes(const uint8_t* bytes, size_t length) {
    Scalar r;
    for (size_t i = length * 8; i-- > 0;) {
        const u64 bit = (bytes[i / 8] >> (i % 8)) & 1;
        for (int k = 3; k > 0; --k) r.w[k] = (r.w[k] << 1) | (r.w[k - 1] >> 63);
        r.w[0] = (r.w[0] << 1) | bit;
        ReduceOnce(r);
    }
    return r;
}

void ScalarToBytes(uint8_t* out, const Scalar& s) {
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 8; ++b) out[8 * i + b] = static_cast<uint8_t>(s.w[i] >> (8 * b));
}

// (a * b + c) mod L.
Scalar MulAdd(const Scalar& a, const Scalar& b, const Scalar& c) {
    u64 product[8] = {};
    for (int i = 0; i < 4; ++i) {
        u64 carry = 0;
        for (int j = 0; j < 4; ++j) {
            const u128 t = (u128)a.w[i] * b.w[j] + product[i + j] + carry;
            product[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        product[i + 4] = carry;
    }
    uint8_t bytes[64];
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) bytes[8 * i + k] = static_cast<uint8_t>(product[i] >> (8 * k));
    Scalar r = ReduceBytes(bytes, sizeof bytes);
    u64 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 t = (u128)r.w[i] + c.w[i] + carry;
        r.w[i] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
    ReduceOnce(r);  // both were below L < 2^253: no carry out of the top word
    return r;
}

std::string_view View(const uint8_t* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// The clamped secret scalar (first half) and the nonce prefix (second half).
std::array<uint8_t, 64> ExpandPassword(std::string_view password, const TSha512Function& sha512) {
    std::array<uint8_t, 64> az = sha512(password);
    az[0] &= 248;
    az[31] &= 63;
    az[31] |= 64;
    return az;
}

}  // namespace

std::string Ed25519PublicKeyOfPassword(std::string_view password, const TSha512Function& sha512) {
    const std::array<uint8_t, 64> az = ExpandPassword(password, sha512);
    uint8_t a[32];
    EncodePoint(a, MultiplyBase(az.data()));
    return std::string(View(a, 32));
}

std::string Ed25519SignWithPassword(std::string_view password, std::string_view message,
                                    const TSha512Function& sha512) {
    const std::array<uint8_t, 64> az = ExpandPassword(password, sha512);
    uint8_t publicKey[32];
    EncodePoint(publicKey, MultiplyBase(az.data()));

    const std::array<uint8_t, 64> nonceHash = sha512(std::string(View(az.data() + 32, 32)) + std::string(message));
    const Scalar r = ReduceBytes(nonceHash.data(), nonceHash.size());
    uint8_t rBytes[32];
    ScalarToBytes(rBytes, r);
    uint8_t encodedR[32];
    EncodePoint(encodedR, MultiplyBase(rBytes));

    const std::array<uint8_t, 64> challenge =
        sha512(std::string(View(encodedR, 32)) + std::string(View(publicKey, 32)) + std::string(message));
    const Scalar k = ReduceBytes(challenge.data(), challenge.size());
    // The clamped scalar is below 2^255 but may exceed L: reduce it first.
    const Scalar a = ReduceBytes(az.data(), 32);
    const Scalar s = MulAdd(k, a, r);
    uint8_t sBytes[32];
    ScalarToBytes(sBytes, s);
    return std::string(View(encodedR, 32)) + std::string(View(sBytes, 32));
}

}  // namespace nota
