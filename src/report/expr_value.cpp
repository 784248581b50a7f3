/*
 * Builds report values through one factory per kind, each setting the kind and its one field while
 * the others keep their defaults. Strings and error messages pass through Cut, so no value holds
 * more than kRptMaxString bytes. AsText and KindName turn a value and a kind into text.
 */
#include "report/expr_value.h"

#include "core/numfmt.h"

namespace nota {

namespace {
// substr with a count past the end keeps what is there, so a 10-byte view stays whole and a
// 300-byte one keeps its first 255 bytes.
std::string Cut(std::string_view v) { return std::string(v.substr(0, kRptMaxString)); }
}  // namespace

TRptResult TRptResult::Int(int32_t v) {
    TRptResult r;
    r.Kind = TRptResultKind::Integer;
    r.IntValue = v;
    return r;
}
TRptResult TRptResult::Float(double v) {
    TRptResult r;
    r.Kind = TRptResultKind::Floating;
    r.FloatValue = v;
    return r;
}
TRptResult TRptResult::Str(std::string_view v) {
    TRptResult r;
    r.Kind = TRptResultKind::String;
    r.StrValue = Cut(v);
    return r;
}
TRptResult TRptResult::Bool(bool v) {
    TRptResult r;
    r.Kind = TRptResultKind::Boolean;
    r.BoolValue = v;
    return r;
}
TRptResult TRptResult::Error(std::string_view message) {
    TRptResult r;
    r.Kind = TRptResultKind::Error;
    r.StrValue = Cut(message);
    return r;
}

std::string TRptResult::AsText() const {
    switch (Kind) {
        case TRptResultKind::Integer: return IntToStr(IntValue);
        case TRptResultKind::Floating: return FloatToStr(FloatValue);
        case TRptResultKind::Boolean: return BoolValue ? "True" : "False";
        default: return StrValue;
    }
}

std::string_view KindName(TRptResultKind kind) {
    switch (kind) {
        case TRptResultKind::Integer: return "integer";
        case TRptResultKind::Floating: return "float";
        case TRptResultKind::String: return "string";
        case TRptResultKind::Boolean: return "boolean";
        default: return "error";
    }
}

}  // namespace nota
