// Inside the evaluator: the parsed tree and the function library's calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/expr_value.h"

namespace nota {

class TDataSet;
class TRptEnvironment;

enum class TRptOp { Less, LessEq, Greater, GreaterEq, Equal, NotEqual, Plus, Minus, Or, Times, Divide, And, Not };

// The running state of one aggregate call.
struct TRptAggregateState {
    bool Set = false;
    bool Failed = false;
    std::string Message;
    TRptResult Value;  // SUM total, MAX/MIN value
    int Count = 0;     // COUNT, AVERAGE
};

enum class TRptFunc {
    If,
    Str,
    Upper,
    Lower,
    Pretty,
    Time,
    Date,
    Copy,
    Sum,
    Count,
    Max,
    Min,
    Average,
    True,
    False,
    Int,
    Frac,
    Sqrt,
    Div,
    TypeOf,
    FormatNumeric
};

struct TRptNode {
    enum Kind { Constant, Field, Operator, Function, EnvEntry, ErrorElement } kind = Constant;
    TRptResult value;                        // Constant and ErrorElement
    TDataSet* dataSet = nullptr;             // Field
    std::string name;                        // Field: field name; EnvEntry: entry name; Function: its name
    std::string text;                        // Field: the reference as written
    TRptEnvironment* environment = nullptr;  // EnvEntry found here (nullptr: global)
    TRptOp op = TRptOp::Plus;
    TRptFunc func = TRptFunc::If;
    std::vector<std::unique_ptr<TRptNode>> args;
    TRptAggregateState aggregate;
};

bool IsAggregateFunc(TRptFunc f);
// Finds a library function by its upper-case name.
bool FindRptFunction(const std::string& upperName, TRptFunc& out);
// A function's value from its evaluated arguments; an aggregate also takes
// them in when `aggregating`.
TRptResult CallRptFunction(TRptNode& node, std::vector<TRptResult>& args, bool aggregating);
void ResetAggregate(TRptNode& node);

}  // namespace nota
