// The function library of report expressions, with the aggregates.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/datetime.h"
#include "core/exceptions.h"
#include "core/numfmt.h"
#include "core/text.h"
#include "report/evaluator.h"
#include "report/expr_node.h"

namespace nota {

namespace {

// Pairs the internal function code with its public description, so one table serves both name
// lookup and the library list.
struct Entry {
    TRptFunc func;
    TRptFunctionInfo info;
};

// Built once on first call; its order is the order of RptFunctionLibrary and of the linear search
// in FindRptFunction.
const std::vector<Entry>& Table() {
    static const std::vector<Entry> table = {
        {TRptFunc::If, {"IF", "IF(<Exp>,<X>,<Y>)|Returns <X> if <Exp> is True, otherwise <Y>", "5BVV", false}},
        {TRptFunc::Str, {"STR", "STR(<X>)|Converts the number <X> to text", "6N", false}},
        {TRptFunc::Upper, {"UPPER", "UPPER(<X>)|Returns <X> in upper case", "7S", false}},
        {TRptFunc::Lower, {"LOWER", "LOWER(<X>)|Returns <X> in lower case", "7S", false}},
        {TRptFunc::Pretty, {"PRETTY", "PRETTY(<X>)|Returns <X> with its first letter in upper case", "7S", false}},
        {TRptFunc::Time, {"TIME", "TIME|Returns the current time", "1", false}},
        {TRptFunc::Date, {"DATE", "DATE|Returns the current date", "1", false}},
        {TRptFunc::Copy, {"COPY", "COPY(<X>,<St>,<Len>)|Returns <Len> characters of <X> from <St>", "7SNN", false}},
        {TRptFunc::Sum, {"SUM", "SUM(<X>)|Sums the numeric <X>", "3N", true}},
        {TRptFunc::Count, {"COUNT", "COUNT|Counts the records", "3", true}},
        {TRptFunc::Max, {"MAX", "MAX(<X>)|Returns the largest <X>", "3V", true}},
        {TRptFunc::Min, {"MIN", "MIN(<X>)|Returns the smallest <X>", "3V", true}},
        {TRptFunc::Average, {"AVERAGE", "AVERAGE(<X>)|Returns the average of the numeric <X>", "3N", true}},
        {TRptFunc::True, {"TRUE", "TRUE|The Boolean value True", "5", false}},
        {TRptFunc::False, {"FALSE", "FALSE|The Boolean value False", "5", false}},
        {TRptFunc::Int, {"INT", "INT(<X>)|Returns the integer part of <X>", "2N", false}},
        {TRptFunc::Frac, {"FRAC", "FRAC(<X>)|Returns the fractional part of <X>", "2N", false}},
        {TRptFunc::Sqrt, {"SQRT", "SQRT(<X>)|Returns the square root of <X>", "2N", false}},
        {TRptFunc::Div, {"DIV", "DIV(<X>,<Y>)|Returns the integer division of <X> by <Y>", "2NN", false}},
        {TRptFunc::TypeOf, {"TYPEOF", "TYPEOF(<Exp>)|Returns the data type of <Exp>", "6V", false}},
        {TRptFunc::FormatNumeric,
         {"FORMATNUMERIC", "FORMATNUMERIC(<Mask>,<X>)|Formats the number <X> with <Mask>", "6SN", false}},
    };
    return table;
}

// Unlike Format1, leaves the pattern unchanged when it has no "%s".
std::string WithName(std::string_view pattern, std::string_view name) {
    std::string out(pattern);
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

// Largest/smallest: numbers by value, strings by byte order, False below True.
int Order(const TRptResult& a, const TRptResult& b) {
    // TakeIn has already checked that both are numbers or share a kind, so strings meet only
    // strings and Booleans only Booleans.
    if (a.IsNumber()) return a.AsDouble() < b.AsDouble() ? -1 : a.AsDouble() > b.AsDouble() ? 1 : 0;
    if (a.Kind == TRptResultKind::String) return a.StrValue.compare(b.StrValue);
    return int(a.BoolValue) - int(b.BoolValue);
}

// Once Failed is set, TakeIn ignores every later record and the aggregate reports Message until
// ResetAggregate.
void Fail(TRptAggregateState& s, std::string_view message) {
    s.Failed = true;
    s.Message = message;
}

// Adds one record's argument to the node's running state. COUNT ignores arguments; SUM and AVERAGE
// need exactly one number and keep an Integer total while every value is Integer and the total
// fits.
void TakeIn(TRptNode& node, std::vector<TRptResult>& args) {
    TRptAggregateState& s = node.aggregate;
    if (s.Failed) return;
    switch (node.func) {
        case TRptFunc::Count: ++s.Count; return;
        case TRptFunc::Sum:
        case TRptFunc::Average: {
            if (args.size() != 1) return Fail(s, WithName("Wrong arguments for %s", node.name));
            const TRptResult& v = args[0];
            if (v.IsError()) return Fail(s, v.StrValue);
            if (!v.IsNumber()) return Fail(s, WithName("Wrong arguments for %s", node.name));
            // The count is kept for SUM too, but only AVERAGE reads it.
            ++s.Count;
            if (!s.Set) {
                s.Set = true;
                s.Value = v;
            } else if (s.Value.Kind == TRptResultKind::Integer && v.Kind == TRptResultKind::Integer) {
                int64_t total = int64_t(s.Value.IntValue) + v.IntValue;
                // A total that outgrows 32 bits carries on as a floating value
                // rather than wrapping.
                if (total < std::numeric_limits<int32_t>::min() || total > std::numeric_limits<int32_t>::max())
                    s.Value = TRptResult::Float(static_cast<double>(total));
                else
                    s.Value.IntValue = static_cast<int32_t>(total);
            } else {
                s.Value = TRptResult::Float(s.Value.AsDouble() + v.AsDouble());
            }
            return;
        }
        case TRptFunc::Max:
        case TRptFunc::Min: {
            if (args.size() != 1) return Fail(s, WithName("Wrong arguments for %s", node.name));
            const TRptResult& v = args[0];
            if (v.IsError()) return Fail(s, v.StrValue);
            // The first value fixes the kind; later values must share it, or be numbers against a
            // number, or the aggregate fails.
            if (!s.Set) {
                s.Set = true;
                s.Value = v;
                return;
            }
            bool comparable = v.Kind == s.Value.Kind || (v.IsNumber() && s.Value.IsNumber());
            if (!comparable) return Fail(s, WithName("Wrong arguments for %s", node.name));
            int c = Order(v, s.Value);
            // Ties keep the earlier value.
            if ((node.func == TRptFunc::Max && c > 0) || (node.func == TRptFunc::Min && c < 0)) s.Value = v;
            return;
        }
        default: return;
    }
}

// With nothing taken in, SUM, MAX and MIN give Integer 0 and AVERAGE 0.0; AVERAGE divides the
// total by the count, so 3, 4 and 5 give 12/3 = 4.0.
TRptResult AggregateValue(const TRptNode& node) {
    const TRptAggregateState& s = node.aggregate;
    if (s.Failed) return TRptResult::Error(s.Message);
    switch (node.func) {
        case TRptFunc::Count: return TRptResult::Int(s.Count);
        case TRptFunc::Average: return TRptResult::Float(s.Count == 0 ? 0.0 : s.Value.AsDouble() / s.Count);
        default: return s.Set ? s.Value : TRptResult::Int(0);
    }
}

bool IsText(const TRptResult& r) { return r.Kind == TRptResultKind::String; }

}  // namespace

bool IsAggregateFunc(TRptFunc f) {
    return f == TRptFunc::Sum || f == TRptFunc::Count || f == TRptFunc::Max || f == TRptFunc::Min ||
           f == TRptFunc::Average;
}

// Matches case-sensitively against the upper-case table names, so callers upper-case first, as
// NameOrCall does.
bool FindRptFunction(const std::string& upperName, TRptFunc& out) {
    for (const Entry& e : Table())
        if (upperName == e.info.Name) {
            out = e.func;
            return true;
        }
    return false;
}

const std::vector<TRptFunctionInfo>& RptFunctionLibrary() {
    static const std::vector<TRptFunctionInfo> infos = [] {
        std::vector<TRptFunctionInfo> v;
        for (const Entry& e : Table()) v.push_back(e.info);
        return v;
    }();
    return infos;
}

// A default-constructed state clears the count, the value and any failure.
void ResetAggregate(TRptNode& node) { node.aggregate = TRptAggregateState(); }

// Aggregates return their running value on every call and take in the current argument only when
// aggregating is true, so Value between Aggregate calls shows the total so far without counting a
// record twice.
TRptResult CallRptFunction(TRptNode& node, std::vector<TRptResult>& args, bool aggregating) {
    const std::string& name = node.name;
    if (IsAggregateFunc(node.func)) {
        if (node.func == TRptFunc::Count && !args.empty()) return TRptResult::Error("COUNT - Too many arguments");
        if (aggregating) TakeIn(node, args);
        return AggregateValue(node);
    }
    // For every other function an error argument becomes the result, except for TYPEOF, which
    // reports it as "ERROR".
    for (const TRptResult& a : args)
        if (a.IsError() && node.func != TRptFunc::TypeOf) return a;
    auto wrong = [&] { return TRptResult::Error(WithName("Wrong arguments for %s", name)); };
    switch (node.func) {
        case TRptFunc::If:
            // Both branches were evaluated before this call, so IF only chooses between them; the
            // condition must be Boolean.
            if (args.size() != 3 || args[0].Kind != TRptResultKind::Boolean) return wrong();
            return args[0].BoolValue ? args[1] : args[2];
        case TRptFunc::Str:
            // STR rejects text and converts a number or a Boolean with AsText.
            if (args.size() != 1 || IsText(args[0])) return TRptResult::Error("Conversion error");
            return TRptResult::Str(args[0].AsText());
        case TRptFunc::Upper:
        case TRptFunc::Lower:
        case TRptFunc::Pretty: {
            if (args.empty()) return TRptResult::Error(WithName("Missing argument for %s", name));
            if (args.size() != 1 || !IsText(args[0])) return wrong();
            const std::string& s = args[0].StrValue;
            if (node.func == TRptFunc::Upper) return TRptResult::Str(AnsiUpperCase(s));
            if (node.func == TRptFunc::Lower) return TRptResult::Str(AnsiLowerCase(s));
            // CP1252 has no double-byte characters, so the first byte is the first letter.
            std::string out = AnsiLowerCase(s);
            if (!out.empty()) out[0] = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(out[0])));
            return TRptResult::Str(out);
        }
        case TRptFunc::Time: return TRptResult::Str(TimeToStr(Now()));
        case TRptFunc::Date: return TRptResult::Str(DateToStr(Now()));
        case TRptFunc::Copy: {
            if (args.size() != 3 || !IsText(args[0]) || args[1].Kind != TRptResultKind::Integer ||
                args[2].Kind != TRptResultKind::Integer)
                return wrong();
            const std::string& s = args[0].StrValue;
            // Positions are 1-based; start is raised to at least 1 and a negative length to 0.
            // COPY('abcdef',2,3) gives "bcd", a start past the end gives an empty string, and
            // substr shortens a length that runs past the end.
            int start = std::max(1, args[1].IntValue);
            int len = std::max(0, args[2].IntValue);
            if (static_cast<size_t>(start) > s.size()) return TRptResult::Str("");
            return TRptResult::Str(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
        }
        case TRptFunc::True:
        case TRptFunc::False:
            if (!args.empty()) return TRptResult::Error("Too many arguments");
            return TRptResult::Bool(node.func == TRptFunc::True);
        case TRptFunc::Int: {
            if (args.size() != 1 || !args[0].IsNumber()) return wrong();
            // Truncates toward zero, so INT(-2.7) is -2; a result outside 32 bits is an error
            // rather than a wrap.
            double t = std::trunc(args[0].AsDouble());
            if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
                return TRptResult::Error("Conversion error");
            return TRptResult::Int(static_cast<int32_t>(t));
        }
        case TRptFunc::Frac:
            if (args.size() != 1 || !args[0].IsNumber()) return wrong();
            // An Integer has no fraction; for a float the sign follows the argument, so
            // FRAC(-2.75) is -0.75.
            if (args[0].Kind == TRptResultKind::Integer) return TRptResult::Float(0);
            return TRptResult::Float(args[0].FloatValue - std::trunc(args[0].FloatValue));
        case TRptFunc::Sqrt:
            if (args.size() != 1 || !args[0].IsNumber() || args[0].AsDouble() < 0)
                return TRptResult::Error("Invalid argument to SQRT function");
            return TRptResult::Float(std::sqrt(args[0].AsDouble()));
        case TRptFunc::Div: {
            if (args.size() != 2 || !args[0].IsNumber() || !args[1].IsNumber()) return wrong();
            // Both operands are rounded, then the quotient is truncated: DIV(7.6,2.4) rounds to 8
            // and 2 and gives 4, and DIV(-7,2) gives -3.
            double a = std::round(args[0].AsDouble()), b = std::round(args[1].AsDouble());
            if (b == 0) return TRptResult::Error("Division by Zero");
            double q = std::trunc(a / b);
            if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max())
                return TRptResult::Error("Conversion error");
            return TRptResult::Int(static_cast<int32_t>(q));
        }
        case TRptFunc::TypeOf: {
            if (args.size() != 1) return wrong();
            static const char* names[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR"};
            // Indexes by the numeric value of Kind, so this list must follow the order of
            // TRptResultKind's enumerators.
            return TRptResult::Str(names[static_cast<int>(args[0].Kind)]);
        }
        case TRptFunc::FormatNumeric: {
            if (args.size() != 2 || !IsText(args[0]) || !args[1].IsNumber())
                return TRptResult::Error("Invalid format or value specified");
            try {
                // An exception from FormatFloat on a bad mask becomes an error value instead of
                // leaving the evaluation.
                return TRptResult::Str(FormatFloat(args[0].StrValue, args[1].AsDouble()));
            } catch (const Exception&) {
                return TRptResult::Error("Invalid format or value specified");
            }
        }
        default: return wrong();
    }
}

}  // namespace nota
