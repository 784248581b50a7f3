// Named entries that report expressions can use by name: the report's
// Functions (PAGENUMBER, COLUMNNUMBER, REPORTTITLE) and the process-wide
// global environment (AppStartTime, AppStartDate, AppName). An entry is an
// expression text evaluated by its own evaluator, or a constant set from
// outside while the report runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/expr_value.h"

namespace nota {

class TRptEvaluator;

class TRptEnvironment {
public:
    TRptEnvironment();
    ~TRptEnvironment();
    TRptEnvironment(const TRptEnvironment&) = delete;
    TRptEnvironment& operator=(const TRptEnvironment&) = delete;

    // Adds or replaces an entry; names are matched without regard to case.
    void SetExpression(std::string_view name, std::string_view text);
    void SetConstant(std::string_view name, const TRptResult& value);
    bool Contains(std::string_view name) const;
    void Clear();

    // The entry's value; false when there is no such entry. An entry that
    // reaches itself while being evaluated gives "Recursive calls not allowed".
    bool Lookup(std::string_view name, TRptResult& out);

    // The stored design: parallel lists of names and expression texts.
    std::vector<std::string> Names() const;
    std::vector<std::string> Texts() const;

private:
    struct Entry;
    Entry* Find(std::string_view name) const;
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Created on first use with the start time, start date and an empty AppName;
// the program sets AppName to its title.
TRptEnvironment& GlobalEnvironment();

}  // namespace nota
