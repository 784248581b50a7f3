// A local filter text, parsed once and evaluated for each record.
//
//   expression := term {OR term}
//   term       := factor {AND factor}
//   factor     := NOT factor | TRUE | FALSE | "(" expression ")" | comparison
//   comparison := operand op operand | operand IS [NOT] NULL
//   op         := "=" | "<>" | ">" | "<" | ">=" | "<=" | LIKE
//   operand    := name | [name with blanks] | 'string' | number | NULL | TRUE | FALSE
//
// Keywords and field names in any case. Numbers use the locale's decimal
// separator of the moment the text is parsed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/filter_options.h"
#include "db/wire/field_types.h"
#include "db/wire/variant.h"

namespace nota {

class TField;

class TFilterExpression {
public:
    // Raises EDatabaseError "Illegal filter expression" for a text that does
    // not parse. An empty or blank text accepts every record.
    static std::unique_ptr<TFilterExpression> Parse(std::string_view text, char decimalSeparator);
    ~TFilterExpression();

    // Looks up every field name (`find` returns nullptr for an unknown name,
    // which raises EDatabaseError "Field %s not found").
    void Bind(const std::function<TField*(std::string_view name)>& find);

    // The result for the record the bound fields show now.
    bool Evaluate(TFilterOptions options) const;

    struct Node;

private:
    TFilterExpression() = default;
    std::unique_ptr<Node> root_;
};

// Compares two values as the filter does (NULL rules, text by the options,
// wildcards on the right-hand side of "=" and "<>"). `leftType` and
// `rightType` are the field types of field operands (ftUnknown for
// literals); text is converted to a field's type to compare with it.
enum class TFilterOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like };
bool FilterCompare(TFilterOp op, const TVariant& left, TFieldType leftType, const TVariant& right, TFieldType rightType,
                   TFilterOptions options);

// "*" and "%" match any run of characters, "_" one character.
bool MatchesWildcards(std::string_view text, std::string_view pattern);

}  // namespace nota
