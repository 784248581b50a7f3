// The parsed form of a filter text, shared by its parser and its evaluator.
// AND and OR hold all their operands in one node, so a long chain of them
// does not nest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/dataset/filter_expression.h"

namespace nota {

struct TFilterOperand {
    enum Kind { Field, Literal };
    Kind kind = Literal;
    std::string name;         // of a field
    TField* field = nullptr;  // bound by Bind
    TVariant value;           // of a literal (NULL for the NULL keyword)
};

struct TFilterExpression::Node {
    enum Kind { Or, And, Not, Constant, Compare, IsNull };
    Kind kind = Constant;
    bool constant = false;  // Constant
    bool negated = false;   // IS NOT NULL
    TFilterOp op = TFilterOp::Equal;
    TFilterOperand left, right;
    std::vector<std::unique_ptr<Node>> children;  // Or, And (all), Not (one)
};

}  // namespace nota
