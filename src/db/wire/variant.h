// A typed value: what a column holds, what a parameter is given, what
// ExecSQL returns (always Null).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace nota {

enum class TVarType { Empty, Null, Boolean, Integer, Float, Currency, Date, String };

class TVariant {
public:
    TVariant() = default;  // unassigned
    static TVariant Null() { return TVariant(TVarType::Null); }
    static TVariant FromBoolean(bool v) {
        TVariant r(TVarType::Boolean);
        r.i_ = v ? 1 : 0;
        return r;
    }
    static TVariant FromInteger(int64_t v) {
        TVariant r(TVarType::Integer);
        r.i_ = v;
        return r;
    }
    // An unsigned 64-bit value (BIGINT UNSIGNED, BIT(64)). One that fits a
    // signed 64-bit integer is an ordinary integer; one from 2^63 up keeps its
    // magnitude as float and text and refuses to be read as a signed integer.
    static TVariant FromUnsigned(uint64_t v) {
        TVariant r = FromInteger(static_cast<int64_t>(v));
        r.unsigned_ = v > static_cast<uint64_t>(INT64_MAX);
        return r;
    }
    static TVariant FromFloat(double v) {
        TVariant r(TVarType::Float);
        r.d_ = v;
        return r;
    }
    static TVariant FromCurrency(double v) {
        TVariant r(TVarType::Currency);
        r.d_ = v;
        return r;
    }
    static TVariant FromDateTime(TDateTime v) {
        TVariant r(TVarType::Date);
        r.d_ = v;
        return r;
    }
    static TVariant FromString(std::string_view v) {
        TVariant r(TVarType::String);
        r.s_ = std::string(v);
        return r;
    }

    TVarType Type() const { return type_; }
    bool IsNull() const { return type_ == TVarType::Null || type_ == TVarType::Empty; }
    bool IsEmpty() const { return type_ == TVarType::Empty; }
    // An integer from 2^63 up (see FromUnsigned).
    bool IsLargeUnsigned() const { return unsigned_; }
    // The 64 bits of an integer as they are, whatever its sign.
    uint64_t IntegerBits() const { return static_cast<uint64_t>(i_); }

    bool AsBoolean() const { return type_ == TVarType::String ? !s_.empty() : AsFloat() != 0; }
    // Raises EConvertError for an integer from 2^63 up.
    int64_t AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const { return AsFloat(); }
    // Numbers as their general text with "." (the protocol's form), dates as
    // YYYY-MM-DD HH:NN:SS, NULL as "".
    std::string AsString() const;
    const std::string& StringRef() const { return s_; }

    friend bool operator==(const TVariant& a, const TVariant& b);

private:
    explicit TVariant(TVarType t) : type_(t) {}

    TVarType type_ = TVarType::Empty;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    bool unsigned_ = false;
};

}  // namespace nota
