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
    static TVariant FromBoolean(bool v) { TVariant r(TVarType::Boolean); r.i_ = v ? 1 : 0; return r; }
    static TVariant FromInteger(int64_t v) { TVariant r(TVarType::Integer); r.i_ = v; return r; }
    static TVariant FromFloat(double v) { TVariant r(TVarType::Float); r.d_ = v; return r; }
    static TVariant FromCurrency(double v) { TVariant r(TVarType::Currency); r.d_ = v; return r; }
    static TVariant FromDateTime(TDateTime v) { TVariant r(TVarType::Date); r.d_ = v; return r; }
    static TVariant FromString(std::string_view v) { TVariant r(TVarType::String); r.s_ = std::string(v); return r; }

    TVarType Type() const { return type_; }
    bool IsNull() const { return type_ == TVarType::Null || type_ == TVarType::Empty; }
    bool IsEmpty() const { return type_ == TVarType::Empty; }

    bool AsBoolean() const { return type_ == TVarType::String ? !s_.empty() : AsFloat() != 0; }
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
};

}  // namespace nota
