// The value of a report expression: an integer, a floating value, a string,
// a Boolean or an error. Strings and error messages are CP1252 text cut at
// 255 bytes, so a value never grows without bound however it was built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/exceptions.h"

namespace nota {

enum class TRptResultKind { Integer, Floating, String, Boolean, Error };

struct TRptResult {
    TRptResultKind Kind = TRptResultKind::Integer;
    int32_t IntValue = 0;
    double FloatValue = 0;
    std::string StrValue;  // the string, or the error's message
    bool BoolValue = false;

    static TRptResult Int(int32_t v);
    static TRptResult Float(double v);
    static TRptResult Str(std::string_view v);
    static TRptResult Bool(bool v);
    static TRptResult Error(std::string_view message);

    bool IsError() const { return Kind == TRptResultKind::Error; }
    bool IsNumber() const { return Kind == TRptResultKind::Integer || Kind == TRptResultKind::Floating; }
    double AsDouble() const { return Kind == TRptResultKind::Integer ? IntValue : FloatValue; }
    // Integer as decimal text, floating in the general format, Booleans as
    // "True"/"False", strings and errors as they stand.
    std::string AsText() const;
};

// The longest string or message a value holds.
constexpr size_t kRptMaxString = 255;

// "integer", "float", "string", "boolean", "error": the kind as messages name it.
std::string_view KindName(TRptResultKind kind);

// Evaluating before Prepare, and integer arithmetic leaving 32 bits, raise
// instead of giving an error value.
class ERptEvaluatorError : public Exception {
public:
    using Exception::Exception;
};
class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
};

}  // namespace nota
