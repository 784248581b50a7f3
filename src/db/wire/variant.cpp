/*
 * Converts a TVariant to integer, float or text and compares two of them, each by switching on the
 * stored type and reading the field that type fills: i_ for Boolean and Integer, d_ for Float,
 * Currency and Date, s_ for String. Empty and Null fall to the default branches, giving 0 or "".
 */
#include "db/wire/variant.h"

#include <cmath>

#include "core/exceptions.h"
#include "core/numfmt.h"
#include "db/wire/value_to_literal.h"

namespace nota {

int64_t TVariant::AsInteger() const {
    switch (type_) {
        case TVarType::Boolean: return i_;
        case TVarType::Integer:
            if (unsigned_)
                throw EConvertError(std::to_string(IntegerBits()) + " is out of the range of a 64-bit integer");
            return i_;
        case TVarType::Float:
        case TVarType::Currency:
        // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; for a Date this
        // rounds to the nearest whole day.
        case TVarType::Date: return static_cast<int64_t>(std::llround(d_));
        case TVarType::String: return StrToInt64(s_);
        default: return 0;
    }
}

double TVariant::AsFloat() const {
    switch (type_) {
        case TVarType::Boolean:
        // IntegerBits reads the stored bits as unsigned, so FromUnsigned(2^63), held as INT64_MIN
        // bits, yields 9223372036854775808.0 and not a negative number.
        case TVarType::Integer: return unsigned_ ? static_cast<double>(IntegerBits()) : static_cast<double>(i_);
        case TVarType::Float:
        case TVarType::Currency:
        case TVarType::Date: return d_;
        case TVarType::String: return StrToFloat(s_);
        default: return 0;
    }
}

std::string TVariant::AsString() const {
    switch (type_) {
        case TVarType::Boolean: return i_ ? "True" : "False";
        case TVarType::Integer: return unsigned_ ? std::to_string(IntegerBits()) : std::to_string(i_);
        case TVarType::Float:
        case TVarType::Currency: return ProtocolFloatText(d_);
        case TVarType::Date: return DateTimeText(d_);
        case TVarType::String: return s_;
        default: return {};
    }
}

bool operator==(const TVariant& a, const TVariant& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case TVarType::Boolean:
        // Comparing unsigned_ keeps FromInteger(-1) and FromUnsigned(UINT64_MAX) apart, although
        // both hold the same 64 bits.
        case TVarType::Integer: return a.i_ == b.i_ && a.unsigned_ == b.unsigned_;
        case TVarType::Float:
        case TVarType::Currency:
        // The type check above already makes a Float and a Currency of equal value unequal.
        case TVarType::Date: return a.d_ == b.d_;
        case TVarType::String: return a.s_ == b.s_;
        default: return true;
    }
}

}  // namespace nota
