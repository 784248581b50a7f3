// Evaluating a parsed filter for the record its fields show.
#include "core/exceptions.h"
#include "core/numfmt.h"
#include "core/text.h"
#include "db/dataset/field.h"
#include "db/dataset/value_in_field.h"
#include "db/dataset/filter_node.h"
#include "db/dataset/string_collation.h"

namespace nota {
namespace {

using Node = TFilterExpression::Node;

// Only a string variant counts as text; dates, numbers and Booleans all take the non-text paths of
// FilterCompare.
bool IsText(const TVariant& v) { return v.Type() == TVarType::String; }

// Any of these three characters in the right-hand text turns "=" and "<>" into a pattern match,
// unless foNoPartialCompare is set.
bool HasWildcards(std::string_view pattern) { return pattern.find_first_of("*%_") != std::string_view::npos; }

bool TextResult(TFilterOp op, const std::string& left, const std::string& right, TFilterOptions options) {
    const bool ci = (options & foCaseInsensitive) != 0;
    // Both sides are upper-cased once when case-insensitive, so the wildcard matcher and the
    // collation see the same folded text.
    const std::string l = ci ? AnsiUpperCase(left) : left;
    const std::string r = ci ? AnsiUpperCase(right) : right;
    switch (op) {
        case TFilterOp::Like: return MatchesWildcards(l, r);
        case TFilterOp::Equal:
        case TFilterOp::NotEqual: {
            // Example: Name = 'AB*' matches "ABC" as a pattern; with foNoPartialCompare it equals
            // only the literal text "AB*".
            const bool partial = (options & foNoPartialCompare) == 0 && HasWildcards(r);
            const bool same = partial ? MatchesWildcards(l, r) : l == r;
            return op == TFilterOp::Equal ? same : !same;
        }
        default: break;
    }
    // Reached only for the four ordering operators; the default branch below is GreaterEqual.
    const int c = CollateText(l, r, ci);
    switch (op) {
        case TFilterOp::Less: return c < 0;
        case TFilterOp::Greater: return c > 0;
        case TFilterOp::LessEqual: return c <= 0;
        default: return c >= 0;
    }
}

bool NumberResult(TFilterOp op, double l, double r) {
    switch (op) {
        case TFilterOp::Equal:
        // LIKE counts as equality here; FilterCompare itself sends LIKE to the text comparison
        // before reaching this.
        case TFilterOp::Like: return l == r;
        case TFilterOp::NotEqual: return l != r;
        case TFilterOp::Less: return l < r;
        case TFilterOp::Greater: return l > r;
        case TFilterOp::LessEqual: return l <= r;
        case TFilterOp::GreaterEqual: return l >= r;
    }
    return false;
}

// Text compared with a number or a date: the text is read as a value of the
// other side's kind (a field's type, or a number); text that does not read
// as one is compared with the other side's text instead.
bool ReadAs(const TVariant& text, const TVariant& other, TFieldType otherType, double& out) {
    try {
        // A field's own non-text type decides the reading: beside an integer field Qty, '12' is
        // converted as an integer and compared with Qty as the number 12.
        if (otherType != TFieldType::ftUnknown && !IsStringType(otherType) && !IsBlobType(otherType)) {
            const TVariant v = ConvertForType(text, otherType);
            if (v.IsNull()) return false;
            out = v.AsFloat();
            return true;
        }
        // With a literal on the other side, only a date variant gets a date reading; anything else
        // is trimmed and read as a float.
        if (other.Type() == TVarType::Date) {
            const TVariant v = ConvertForType(text, TFieldType::ftDateTime);
            if (v.IsNull()) return false;
            out = v.AsFloat();
            return true;
        }
        return TryStrToFloat(Trim(text.StringRef()), out);
    } catch (const EConvertError&) {
        return false;
    }
}

bool Evaluate(const Node& node, TFilterOptions options);

// A field operand yields the value the field shows now, so the result follows the current record;
// the operand needs Bind first.
TVariant ValueOf(const TFilterOperand& o) { return o.kind == TFilterOperand::Field ? o.field->Value() : o.value; }

TFieldType TypeOf(const TFilterOperand& o) {
    return o.kind == TFilterOperand::Field ? o.field->DataType() : TFieldType::ftUnknown;
}

bool Evaluate(const Node& node, TFilterOptions options) {
    switch (node.kind) {
        // OR and AND stop at the first child that decides the result, so later children are not
        // evaluated.
        case Node::Or:
            for (const auto& c : node.children) {
                if (Evaluate(*c, options)) return true;
            }
            return false;
        case Node::And:
            for (const auto& c : node.children) {
                if (!Evaluate(*c, options)) return false;
            }
            return true;
        case Node::Not: return !Evaluate(*node.children[0], options);
        case Node::Constant: return node.constant;
        case Node::IsNull: return ValueOf(node.left).IsNull() != node.negated;
        case Node::Compare:
            return FilterCompare(node.op, ValueOf(node.left), TypeOf(node.left), ValueOf(node.right),
                                 TypeOf(node.right), options);
    }
    return false;
}

}  // namespace

bool MatchesWildcards(std::string_view text, std::string_view pattern) {
    // Greedy match with one backtrack point: the last "*" or "%" seen.
    size_t t = 0, p = 0;
    // starP is the last star seen and starT the text position where its run ends; on a mismatch
    // the star absorbs one more character. Example: "ab" against "*b": 'a' fails against 'b', the
    // star takes 'a', then 'b' matches.
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) ++p;
    return p == pattern.size();
}

bool FilterCompare(TFilterOp op, const TVariant& left, TFieldType leftType, const TVariant& right, TFieldType rightType,
                   TFilterOptions options) {
    // NULL equals NULL only; a NULL is unequal to any value, and neither
    // less nor greater than anything.
    if (left.IsNull() || right.IsNull()) {
        const bool both = left.IsNull() && right.IsNull();
        switch (op) {
            case TFilterOp::Equal:
            case TFilterOp::Like: return both;
            case TFilterOp::NotEqual: return !both;
            default: return false;
        }
    }
    // Two texts compare as text; two non-text values compare as numbers through AsFloat, except
    // under LIKE, which compares their text forms.
    if (IsText(left) && IsText(right)) return TextResult(op, left.StringRef(), right.StringRef(), options);
    if (!IsText(left) && !IsText(right)) {
        if (op == TFilterOp::Like) return TextResult(op, VariantText(left), VariantText(right), options);
        return NumberResult(op, left.AsFloat(), right.AsFloat());
    }
    // One side text, the other a number, a date or a Boolean.
    const bool textLeft = IsText(left);
    const TVariant& text = textLeft ? left : right;
    const TVariant& other = textLeft ? right : left;
    double read = 0;
    // Example: '5' > Qty with Qty an integer field reads 5 and compares numbers; 'abc' > Qty does
    // not read and compares 'abc' with Qty's text. LIKE always compares text.
    if (op != TFilterOp::Like && ReadAs(text, other, textLeft ? rightType : leftType, read)) {
        return textLeft ? NumberResult(op, read, other.AsFloat()) : NumberResult(op, other.AsFloat(), read);
    }
    return textLeft ? TextResult(op, text.StringRef(), VariantText(other), options)
                    : TextResult(op, VariantText(other), text.StringRef(), options);
}

// No root means the text held no tokens, which accepts every record.
bool TFilterExpression::Evaluate(TFilterOptions options) const { return !root_ || nota::Evaluate(*root_, options); }

}  // namespace nota
