// The report expression evaluator. Prepare parses a text once into a tree
// (precedence: comparison, then + - OR, then * / AND, then primaries); Value
// evaluates it at the current records of the datasets it knows. Mistakes in
// the text do not raise: they become error values that print as their
// message. Only two things raise: Value before Prepare, and integer + - *
// leaving 32 bits.
//
// The parser works on the text level by level, the way the stored designs
// were written for: at each level the first operator outside quotes,
// parentheses and brackets splits the text, and the right side of "-" and "/"
// has its + - (or * /) swapped so that a-b+c means (a-b)+c.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/expr_value.h"

namespace nota {

class TDataSet;
class TRptEnvironment;
struct TRptNode;

class TRptEvaluator {
public:
    TRptEvaluator();
    ~TRptEvaluator();
    TRptEvaluator(const TRptEvaluator&) = delete;
    TRptEvaluator& operator=(const TRptEvaluator&) = delete;

    // Where names are looked up: fields of these datasets (by component
    // name), then this environment, then the global environment.
    void SetDataSets(std::vector<TDataSet*> dataSets) { dataSets_ = std::move(dataSets); }
    void SetEnvironment(TRptEnvironment* environment) { environment_ = environment; }

    // An empty expression is a string of one space.
    void Prepare(std::string_view expression);
    void Unprepare();
    bool Prepared() const { return root_ != nullptr; }

    TRptResult Value();
    // Evaluates with the aggregates taking in the current record.
    void Aggregate();
    void Reset();
    bool HasAggregate() const;

private:
    friend class TRptParser;
    std::vector<TDataSet*> dataSets_;
    TRptEnvironment* environment_ = nullptr;
    std::unique_ptr<TRptNode> root_;
};

// What a library function is, for the expression builder and the parser.
struct TRptFunctionInfo {
    const char* Name;
    const char* Signature;  // "SUM(<X>)|Sums the numeric <X>"
    const char* Category;   // "3N": category, then argument type letters
    bool IsAggregate;
};
const std::vector<TRptFunctionInfo>& RptFunctionLibrary();

}  // namespace nota
