/*
 * Turns a report expression text into a tree of TRptNode and evaluates that tree. TRptParser works
 * top-down on slices of the text through Level1 to Level4. Each level splits at the first
 * top-level operator of its precedence and recurses. Level4 handles literals, parentheses, unary
 * signs, NOT, calls and names. Names are resolved at Prepare, to a dataset field, an environment
 * entry or an error, using the datasets and environment the evaluator holds then, so SetDataSets
 * and SetEnvironment must come first. Evaluate walks the tree, combining operands through Apply
 * and handing calls and the aggregating flag to CallRptFunction.
 */
#include "report/evaluator.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "core/numfmt.h"
#include "core/locale.h"
#include "core/text.h"
#include "db/datasets.h"
#include "report/environment.h"
#include "report/expr_node.h"

namespace nota {

namespace {

// Deeper than any design needs; keeps a hostile text from exhausting the
// stack or taking quadratic time.
constexpr int kMaxDepth = 256;

// Replaces the first "%s" of pattern with arg; every caller here passes a pattern that contains
// it.
std::string Format1(std::string_view pattern, std::string_view arg) {
    std::string out;
    size_t at = pattern.find("%s");
    out.append(pattern.substr(0, at));
    out.append(arg);
    out.append(pattern.substr(at + 2));
    return out;
}

// Parse mistakes become nodes holding an error value, so a bad text still prepares and its message
// appears when evaluated.
std::unique_ptr<TRptNode> MakeError(std::string_view message) {
    auto node = std::make_unique<TRptNode>();
    node->kind = TRptNode::ErrorElement;
    node->value = TRptResult::Error(message);
    return node;
}

std::unique_ptr<TRptNode> MakeConst(TRptResult value) {
    auto node = std::make_unique<TRptNode>();
    node->kind = TRptNode::Constant;
    node->value = std::move(value);
    return node;
}

// A null right operand gives a one-argument node, which is how NOT is stored.
std::unique_ptr<TRptNode> MakeOp(TRptOp op, std::unique_ptr<TRptNode> left, std::unique_ptr<TRptNode> right) {
    auto node = std::make_unique<TRptNode>();
    node->kind = TRptNode::Operator;
    node->op = op;
    node->args.push_back(std::move(left));
    if (right) node->args.push_back(std::move(right));
    return node;
}

// Lowers only the text side, so word must be written in lower case; a word that would run past the
// end gives false.
bool StartsWithWord(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

// Walks the text keeping track of quotes, parentheses and brackets, calling
// `at(i)` for every position at depth 0 outside quotes; stops when it says so.
template <class F>
void ScanTopLevel(std::string_view text, size_t from, F at) {
    // depth counts ( and [ together, and an opening quote suspends all tracking until the next
    // quote; positions before from still update nesting but are never offered to at.
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\'') quoted = false;
            continue;
        }
        if (c == '\'') {
            quoted = true;
            continue;
        }
        if (c == '(' || c == '[') {
            ++depth;
            continue;
        }
        if (c == ')' || c == ']') {
            --depth;
            continue;
        }
        if (depth == 0 && i >= from && at(i)) return;
    }
}

// Swaps two characters wherever they stand at depth 0 outside quotes.
std::string SwapTopLevel(std::string_view text, char a, char b) {
    std::string out(text);
    // Used on the right side of - and /: in "a-b+c" the right side "b+c" becomes "b-c", giving
    // a-(b-c), which equals (a-b)+c.
    ScanTopLevel(text, 0, [&](size_t i) {
        if (out[i] == a)
            out[i] = b;
        else if (out[i] == b)
            out[i] = a;
        return false;
    });
    return out;
}

std::vector<std::string_view> SplitArguments(std::string_view text) {
    std::vector<std::string_view> out;
    // A blank list gives no arguments rather than one empty one, so F() has zero arguments while
    // F(,) has two empty ones, each parsing to an error node.
    if (Trim(text).empty()) return out;
    size_t start = 0;
    ScanTopLevel(text, 0, [&](size_t i) {
        if (text[i] == ',') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
        return false;
    });
    // The last argument runs from just after the final top-level comma to the end.
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

// Holds only the evaluator being prepared, whose datasets and environment it reads, and the
// current recursion depth; each LevelN call takes a slice of text and returns an owned subtree.
class TRptParser {
public:
    explicit TRptParser(TRptEvaluator& owner) : owner_(owner) {}

    std::unique_ptr<TRptNode> Level1(std::string_view text) {
        DepthGuard guard(*this);
        // DepthGuard has already counted this call, so nesting deeper than kMaxDepth levels yields
        // an error node instead of further recursion.
        if (depth_ > kMaxDepth) return MakeError("Expression too complex");
        size_t found = std::string_view::npos;
        // Scanning from 1 means a leading operator character never splits the text; the first
        // top-level <, = or > wins.
        ScanTopLevel(text, 1, [&](size_t i) {
            if (text[i] == '<' || text[i] == '=' || text[i] == '>') {
                found = i;
                return true;
            }
            return false;
        });
        if (found == std::string_view::npos) return Level2(text);
        TRptOp op = TRptOp::Equal;
        size_t len = 1;
        // Two-character operators are found by peeking one ahead: in "a<>b" found is at '<' and
        // next is '>', so op is NotEqual and the right side starts at found+2.
        char next = found + 1 < text.size() ? text[found + 1] : '\0';
        if (text[found] == '<') {
            if (next == '>')
                op = TRptOp::NotEqual, len = 2;
            else if (next == '=')
                op = TRptOp::LessEq, len = 2;
            else
                op = TRptOp::Less;
        } else if (text[found] == '>') {
            if (next == '=')
                op = TRptOp::GreaterEq, len = 2;
            else
                op = TRptOp::Greater;
        }
        return MakeOp(op, Level2(text.substr(0, found)), Level2(text.substr(found + len)));
    }

    std::unique_ptr<TRptNode> Level2(std::string_view text) {
        DepthGuard guard(*this);
        if (depth_ > kMaxDepth) return MakeError("Expression too complex");
        size_t found = std::string_view::npos;
        ScanTopLevel(text, 1, [&](size_t i) {
            // OR counts only as a word with a space on each side, so names like "Orders" or
            // "color" are not split; found points at the space before it.
            if (text[i] == '+' || text[i] == '-' || (text[i] == ' ' && StartsWithWord(text, i + 1, "or "))) {
                found = i;
                return true;
            }
            return false;
        });
        if (found == std::string_view::npos) return Level3(text);
        std::string_view left = text.substr(0, found);
        // found+4 skips the space, the two letters and the space after them.
        if (text[found] == ' ') return MakeOp(TRptOp::Or, Level3(left), Level2(text.substr(found + 4)));
        if (text[found] == '+') return MakeOp(TRptOp::Plus, Level3(left), Level2(text.substr(found + 1)));
        // Swapping + and - in the right side keeps this right-recursive split subtracting from
        // left to right.
        std::string rest = SwapTopLevel(text.substr(found + 1), '+', '-');
        return MakeOp(TRptOp::Minus, Level3(left), Level2(rest));
    }

    std::unique_ptr<TRptNode> Level3(std::string_view text) {
        DepthGuard guard(*this);
        if (depth_ > kMaxDepth) return MakeError("Expression too complex");
        size_t found = std::string_view::npos;
        ScanTopLevel(text, 1, [&](size_t i) {
            if (text[i] == '*' || text[i] == '/' || (text[i] == ' ' && StartsWithWord(text, i + 1, "and "))) {
                found = i;
                return true;
            }
            return false;
        });
        if (found == std::string_view::npos) return Level4(text);
        std::string_view left = text.substr(0, found);
        // found+5 skips the space, "and" and the space after it.
        if (text[found] == ' ') return MakeOp(TRptOp::And, Level4(left), Level3(text.substr(found + 5)));
        if (text[found] == '*') return MakeOp(TRptOp::Times, Level4(left), Level3(text.substr(found + 1)));
        // Same swap as for -: "a/b*c" becomes a/(b/c), which equals (a/b)*c.
        std::string rest = SwapTopLevel(text.substr(found + 1), '*', '/');
        return MakeOp(TRptOp::Divide, Level4(left), Level3(rest));
    }

    std::unique_ptr<TRptNode> Level4(std::string_view raw) {
        DepthGuard guard(*this);
        if (depth_ > kMaxDepth) return MakeError("Expression too complex");
        // The operator splits leave blanks around operands; trimming lets the first real character
        // decide the kind of primary.
        std::string text = Trim(raw);
        if (text.empty()) return MakeError("Error in expression : ");
        unsigned char c0 = static_cast<unsigned char>(text[0]);
        // "not" is the operator only as a word of its own: a field called
        // "Notas" is a name, not the negation of "as".
        if (StartsWithWord(text, 0, "not") &&
            (text.size() == 3 ||
             !(std::isalnum(static_cast<unsigned char>(text[3])) || text[3] == '_' || text[3] == '.')))
            return MakeOp(TRptOp::Not, Level2(std::string_view(text).substr(3)), nullptr);
        if (c0 == '\'') {
            // A lone quote or an unclosed one is an error; the text between the quotes is taken as
            // it stands.
            if (text.size() < 2 || text.back() != '\'') return MakeError(Format1("Missing %s", "'"));
            return MakeConst(TRptResult::Str(std::string_view(text).substr(1, text.size() - 2)));
        }
        if (c0 == '(') {
            // Only the last character is checked for the closing paren; the inside is parsed again
            // from Level1, so parentheses restore full precedence.
            if (text.back() != ')') return MakeError(Format1("Missing %s", ")"));
            return Level1(std::string_view(text).substr(1, text.size() - 2));
        }
        if (c0 == '+') return Level4(std::string_view(text).substr(1));
        // Unary minus becomes subtraction from zero: "-3*2" turns into "0-3*2", which Level2
        // splits at its '-' into 0-(3*2).
        if (c0 == '-') return Level2("0-" + text.substr(1));
        if (std::isdigit(c0)) return Number(text);
        if (std::isalpha(c0) || c0 == '_') return NameOrCall(text);
        if (c0 == '[') {
            if (text.back() != ']') return MakeError(Format1("Missing %s", "]"));
            // Brackets keep operator characters inside a name from splitting it, e.g.
            // [Unit-Price], and skip the function check in NameOrCall.
            return FieldReference(text.substr(1, text.size() - 2));
        }
        return MakeError(Format1("Error in expression : %s", text));
    }

private:
    // Every exit from a LevelN call, the early error returns included, restores depth_.
    struct DepthGuard {
        explicit DepthGuard(TRptParser& p) : parser(p) { ++parser.depth_; }
        ~DepthGuard() { --parser.depth_; }
        TRptParser& parser;
    };

    // An all-digit text is tried as a 32-bit integer first; one too large, such as 3000000000,
    // falls through to the floating parse. Any other text is limited to digits, signs, '.', E and
    // e, and '.' is replaced by the locale decimal separator before parsing; non-finite results
    // are rejected.
    std::unique_ptr<TRptNode> Number(const std::string& text) {
        auto illegal = [&] { return MakeError("Illegal character in numeric contant \"" + text + "\""); };
        size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        if (digits == text.size()) {
            int32_t value = 0;
            if (TryStrToInt(text, value)) return MakeConst(TRptResult::Int(value));
        } else if (text.find_first_not_of("+-.0123456789Ee", digits) != std::string::npos) {
            return illegal();
        }
        std::string local = text;
        for (char& c : local)
            if (c == '.') c = FormatSettings().DecimalSeparator;
        double value = 0;
        if (!TryStrToFloat(local, value) || !std::isfinite(value)) return illegal();
        return MakeConst(TRptResult::Float(value));
    }

    std::unique_ptr<TRptNode> NameOrCall(const std::string& text) {
        // Only the first '(' splits: "COPY(a,1,2)" gives the name "COPY" and the text between that
        // paren and the final character.
        size_t paren = text.find('(');
        std::string name = paren == std::string::npos ? text : Trim(text.substr(0, paren));
        std::string upper = UpperCase(name);
        TRptFunc func;
        bool known = FindRptFunction(upper, func);
        if (paren != std::string::npos) {
            // The call form needs a closing paren at the very end and a known name; an unknown
            // call is an error, never a field.
            if (text.back() != ')') return MakeError(Format1("Missing %s", ")"));
            if (!known) return MakeError(Format1("Unknown function : %s", name));
            auto node = std::make_unique<TRptNode>();
            node->kind = TRptNode::Function;
            node->func = func;
            node->name = upper;
            std::string_view inside = std::string_view(text).substr(paren + 1, text.size() - paren - 2);
            for (std::string_view arg : SplitArguments(inside)) node->args.push_back(Level1(arg));
            return node;
        }
        // A known name without parentheses is a call with no arguments, e.g. TRUE or COUNT; this
        // check comes before fields, so a field sharing a function's name must be written in
        // brackets.
        if (known) {
            auto node = std::make_unique<TRptNode>();
            node->kind = TRptNode::Function;
            node->func = func;
            node->name = upper;
            return node;
        }
        return FieldReference(text);
    }

    std::unique_ptr<TRptNode> FieldReference(const std::string& text) {
        // Only the first dot splits: "Orders.Total" looks only at datasets named Orders and stops
        // at the first of them, whether or not it has the field; without a dot the first dataset
        // holding the field wins.
        size_t dot = text.find('.');
        std::string setName = dot == std::string::npos ? "" : Trim(text.substr(0, dot));
        std::string fieldName = Trim(dot == std::string::npos ? text : text.substr(dot + 1));
        for (TDataSet* ds : owner_.dataSets_) {
            if (ds == nullptr) continue;
            if (!setName.empty() && !SameText(ds->Name, setName)) continue;
            if (ds->FindField(fieldName) != nullptr) {
                auto node = std::make_unique<TRptNode>();
                node->kind = TRptNode::Field;
                node->dataSet = ds;
                node->name = fieldName;
                node->text = text;
                return node;
            }
            if (!setName.empty()) break;
        }
        TRptResult probe;
        TRptEnvironment* env = nullptr;
        // A non-field name becomes an entry node if the evaluator's environment or the global one
        // holds it now; a null environment in the node means the global one, and the value is
        // fetched only at evaluation.
        if (owner_.environment_ != nullptr && owner_.environment_->Contains(text))
            env = owner_.environment_;
        else if (!GlobalEnvironment().Contains(text))
            return MakeError(Format1("Unknown function : %s", text));
        auto node = std::make_unique<TRptNode>();
        node->kind = TRptNode::EnvEntry;
        node->name = text;
        node->environment = env;
        return node;
    }

    TRptEvaluator& owner_;
    int depth_ = 0;
};

namespace {

// The field is looked up by name again at every evaluation, in the dataset chosen at Prepare.
// Integer fields that fit 32 bits give Integer and larger ones Float; date and time fields give
// their display text.
TRptResult FieldValue(const TRptNode& node) {
    TField* field = node.dataSet->FindField(node.name);
    if (field == nullptr) return TRptResult::Error(Format1("Unknown function : %s", node.text));
    TFieldType t = field->DataType();
    if (IsStringType(t)) return TRptResult::Str(field->AsString());
    if (IsIntegerType(t)) {
        int64_t v = field->AsLargeInt();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return TRptResult::Int(static_cast<int32_t>(v));
        return TRptResult::Float(static_cast<double>(v));
    }
    if (t == TFieldType::ftFloat || t == TFieldType::ftCurrency) return TRptResult::Float(field->AsFloat());
    if (t == TFieldType::ftBoolean) return TRptResult::Bool(field->AsBoolean());
    if (IsDateTimeType(t)) return TRptResult::Str(field->AsString());
    return TRptResult::Error(Format1("Field %s is of unknown type", field->FieldName()));
}

std::string_view OpName(TRptOp op) {
    switch (op) {
        case TRptOp::Less: return "<";
        case TRptOp::LessEq: return "<=";
        case TRptOp::Greater: return ">";
        case TRptOp::GreaterEq: return ">=";
        case TRptOp::Equal: return "=";
        case TRptOp::NotEqual: return "<>";
        case TRptOp::Or: return "OR";
        case TRptOp::And: return "AND";
        default: return "";
    }
}

TRptResult NotCompatible(TRptOp op, std::string_view kind) {
    std::string m = "Operator ";
    m.append(OpName(op)).append(" is not compatible with ").append(kind).append(" expressions");
    return TRptResult::Error(m);
}

TRptResult Cannot(std::string_view verb, std::string_view kind) {
    std::string m = "Cannot ";
    m.append(verb).append(" ").append(kind).append(" expressions");
    return TRptResult::Error(m);
}

// Integer + - * are computed in 64 bits and pass through here, so a result outside 32 bits throws
// EIntOverflow instead of wrapping.
int32_t Checked(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
    return static_cast<int32_t>(v);
}

template <class T>
bool Compare(TRptOp op, const T& a, const T& b) {
    switch (op) {
        case TRptOp::Less: return a < b;
        case TRptOp::LessEq: return a <= b;
        case TRptOp::Greater: return a > b;
        case TRptOp::GreaterEq: return a >= b;
        case TRptOp::Equal: return a == b;
        default: return a != b;
    }
}

// An error operand wins, the left one first. Operands of different kinds are made alike: two
// numbers both become Float, anything else both become text, so 1 = '1' compares two strings and 2
// + 'x' concatenates.
TRptResult Apply(TRptOp op, TRptResult l, TRptResult r) {
    if (l.IsError()) return l;
    if (r.IsError()) return r;
    using K = TRptResultKind;
    if (l.Kind != r.Kind) {
        if (l.IsNumber() && r.IsNumber()) {
            l = TRptResult::Float(l.AsDouble());
            r = TRptResult::Float(r.AsDouble());
        } else {
            l = TRptResult::Str(l.AsText());
            r = TRptResult::Str(r.AsText());
        }
    }
    K k = l.Kind;
    switch (op) {
        case TRptOp::Less:
        case TRptOp::LessEq:
        case TRptOp::Greater:
        case TRptOp::GreaterEq:
        case TRptOp::Equal:
        case TRptOp::NotEqual:
            if (k == K::Integer) return TRptResult::Bool(Compare(op, l.IntValue, r.IntValue));
            if (k == K::Floating) return TRptResult::Bool(Compare(op, l.FloatValue, r.FloatValue));
            if (k == K::String) return TRptResult::Bool(Compare(op, l.StrValue, r.StrValue));
            // Booleans support only = and <>; ordering them is an error.
            if (op != TRptOp::Equal && op != TRptOp::NotEqual) return NotCompatible(op, "boolean");
            return TRptResult::Bool(Compare(op, l.BoolValue, r.BoolValue));
        case TRptOp::Plus:
            if (k == K::Integer) return TRptResult::Int(Checked(int64_t(l.IntValue) + r.IntValue));
            if (k == K::Floating) return TRptResult::Float(l.FloatValue + r.FloatValue);
            if (k == K::String) return TRptResult::Str(l.StrValue + r.StrValue);
            return Cannot("add", "boolean");
        case TRptOp::Minus:
        case TRptOp::Times: {
            bool minus = op == TRptOp::Minus;
            if (k == K::Integer)
                return TRptResult::Int(
                    Checked(minus ? int64_t(l.IntValue) - r.IntValue : int64_t(l.IntValue) * r.IntValue));
            if (k == K::Floating)
                return TRptResult::Float(minus ? l.FloatValue - r.FloatValue : l.FloatValue * r.FloatValue);
            return Cannot(minus ? "subtract" : "multiply", KindName(k));
        }
        case TRptOp::Divide:
            if (k == K::Integer || k == K::Floating) {
                // Division always yields Float, even 6/3; a zero divisor of either numeric kind
                // gives an error value rather than raising.
                if (r.AsDouble() == 0) return TRptResult::Error("Cannot divide by 0");
                return TRptResult::Float(l.AsDouble() / r.AsDouble());
            }
            return Cannot("divide", KindName(k));
        case TRptOp::Or:
        case TRptOp::And: {
            bool isOr = op == TRptOp::Or;
            // On integers OR and AND are bitwise: 6 or 3 gives 7 and 6 and 3 gives 2.
            if (k == K::Integer) return TRptResult::Int(isOr ? (l.IntValue | r.IntValue) : (l.IntValue & r.IntValue));
            if (k == K::Boolean)
                return TRptResult::Bool(isOr ? (l.BoolValue || r.BoolValue) : (l.BoolValue && r.BoolValue));
            return NotCompatible(op, k == K::String ? "string" : "numeric");
        }
        default: return TRptResult::Error("Error in expression : ");
    }
}

TRptResult Evaluate(TRptNode& node, bool aggregating);

TRptResult EvaluateEntry(TRptNode& node) {
    TRptResult out;
    // An entry removed from its environment after Prepare gives the unknown-name error here
    // instead of a value.
    TRptEnvironment* env = node.environment != nullptr ? node.environment : &GlobalEnvironment();
    if (!env->Lookup(node.name, out)) return TRptResult::Error(Format1("Unknown function : %s", node.name));
    return out;
}

TRptResult Evaluate(TRptNode& node, bool aggregating) {
    switch (node.kind) {
        case TRptNode::Constant:
        case TRptNode::ErrorElement: return node.value;
        case TRptNode::Field: return FieldValue(node);
        case TRptNode::EnvEntry: return EvaluateEntry(node);
        case TRptNode::Operator: {
            if (node.op == TRptOp::Not) {
                // NOT takes only Booleans; an error operand passes through unchanged.
                TRptResult v = Evaluate(*node.args[0], aggregating);
                if (v.IsError()) return v;
                if (v.Kind != TRptResultKind::Boolean) return TRptResult::Error("Invalid use of NOT");
                return TRptResult::Bool(!v.BoolValue);
            }
            // Both operands are always evaluated, with no short-circuit for OR or AND, so
            // aggregates on either side take in every record.
            TRptResult l = Evaluate(*node.args[0], aggregating);
            TRptResult r = Evaluate(*node.args[1], aggregating);
            return Apply(node.op, std::move(l), std::move(r));
        }
        case TRptNode::Function: {
            std::vector<TRptResult> args;
            args.reserve(node.args.size());
            // Arguments carry the same aggregating flag, so an aggregate nested in any function's
            // argument also takes in the record.
            for (auto& a : node.args) args.push_back(Evaluate(*a, aggregating));
            return CallRptFunction(node, args, aggregating);
        }
    }
    return TRptResult::Error("Error in expression : ");
}

bool AnyAggregate(const TRptNode& node) {
    if (node.kind == TRptNode::Function && IsAggregateFunc(node.func)) return true;
    for (const auto& a : node.args)
        if (AnyAggregate(*a)) return true;
    return false;
}

// Clears the state of every aggregate node, nested ones included, and leaves other nodes as they
// are.
void ResetAll(TRptNode& node) {
    if (node.kind == TRptNode::Function && IsAggregateFunc(node.func)) ResetAggregate(node);
    for (auto& a : node.args) ResetAll(*a);
}

}  // namespace

TRptEvaluator::TRptEvaluator() = default;
TRptEvaluator::~TRptEvaluator() = default;

void TRptEvaluator::Prepare(std::string_view expression) {
    TRptParser parser(*this);
    // A parse failure is not reported here; it sits in the tree as an error node and shows when
    // evaluated.
    if (Trim(expression).empty())
        root_ = MakeConst(TRptResult::Str(" "));
    else
        root_ = parser.Level1(expression);
}

void TRptEvaluator::Unprepare() { root_.reset(); }

TRptResult TRptEvaluator::Value() {
    if (!root_) throw ERptEvaluatorError("Evaluator not prepared");
    // With aggregating false, aggregates report their running values without taking in the current
    // record.
    return Evaluate(*root_, false);
}

void TRptEvaluator::Aggregate() {
    if (!root_) throw ERptEvaluatorError("Evaluator not prepared");
    Evaluate(*root_, true);
}

void TRptEvaluator::Reset() {
    if (root_) ResetAll(*root_);
}

bool TRptEvaluator::HasAggregate() const { return root_ && AnyAggregate(*root_); }

}  // namespace nota
