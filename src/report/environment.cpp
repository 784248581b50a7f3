/*
 * Keeps an ordered list of named entries, each either an expression text or a constant value, and
 * resolves a name to its value on request. Lookup parses an expression entry lazily into its own
 * TRptEvaluator bound back to this environment, so names inside that text resolve here first and
 * then globally. A per-entry flag turns self-reference into an error value. Setting an expression
 * discards any parsed evaluator, so the next Lookup reparses the new text. GlobalEnvironment
 * builds one shared instance on its first call.
 */
#include "report/environment.h"

#include "core/datetime.h"
#include "core/text.h"
#include "report/evaluator.h"

namespace nota {

struct TRptEnvironment::Entry {
    std::string name;
    std::string text;
    bool isConstant = false;
    TRptResult constant;
    std::unique_ptr<TRptEvaluator> evaluator;
    bool evaluating = false;
};

TRptEnvironment::TRptEnvironment() = default;
TRptEnvironment::~TRptEnvironment() = default;

// Names match after stripping leading and trailing spaces and ignoring case, so " PageNumber "
// finds an entry named PAGENUMBER; the search is linear over the entries.
TRptEnvironment::Entry* TRptEnvironment::Find(std::string_view name) const {
    std::string_view trimmed = name;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    for (const auto& e : entries_)
        if (SameText(e->name, trimmed)) return e.get();
    return nullptr;
}

void TRptEnvironment::SetExpression(std::string_view name, std::string_view text) {
    Entry* e = Find(name);
    if (e == nullptr) {
        entries_.push_back(std::make_unique<Entry>());
        e = entries_.back().get();
        e->name = std::string(name);
    }
    e->text = std::string(text);
    e->isConstant = false;
    // Dropping the evaluator makes the next Lookup parse the new text, and clearing isConstant
    // lets a former constant become an expression again.
    e->evaluator.reset();
}

void TRptEnvironment::SetConstant(std::string_view name, const TRptResult& value) {
    Entry* e = Find(name);
    if (e == nullptr) {
        entries_.push_back(std::make_unique<Entry>());
        e = entries_.back().get();
        e->name = std::string(name);
        // The text is filled in only for a new entry, so a constant set over an existing
        // expression leaves that expression's text in Texts().
        e->text = value.AsText();
    }
    e->isConstant = true;
    e->constant = value;
}

bool TRptEnvironment::Contains(std::string_view name) const { return Find(name) != nullptr; }

void TRptEnvironment::Clear() { entries_.clear(); }

bool TRptEnvironment::Lookup(std::string_view name, TRptResult& out) {
    Entry* e = Find(name);
    if (e == nullptr) return false;
    if (e->isConstant) {
        out = e->constant;
        return true;
    }
    // The flag is still set when the entry's own text leads back to this name, e.g. A defined as
    // "A+1"; an error value ends the cycle instead of recursing.
    if (e->evaluating) {
        out = TRptResult::Error("Recursive calls not allowed");
        return true;
    }
    e->evaluating = true;
    try {
        if (!e->evaluator) {
            // This evaluator gets no datasets, so names in an entry's text resolve only through
            // this environment and then the global one.
            e->evaluator = std::make_unique<TRptEvaluator>();
            e->evaluator->SetEnvironment(this);
            e->evaluator->Prepare(e->text);
        }
        out = e->evaluator->Value();
    } catch (...) {
        // Value can raise on integer overflow; clearing the flag first keeps later lookups from
        // reporting a false recursion.
        e->evaluating = false;
        throw;
    }
    e->evaluating = false;
    return true;
}

std::vector<std::string> TRptEnvironment::Names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e->name);
    return out;
}

std::vector<std::string> TRptEnvironment::Texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e->text);
    return out;
}

TRptEnvironment& GlobalEnvironment() {
    static TRptEnvironment* global = [] {
        auto* env = new TRptEnvironment();
        TDateTime now = Now();
        // Quoting makes each text parse as a string constant, and the time is read once here, so
        // every lookup sees the same start time; "''" gives AppName an empty string.
        env->SetExpression("AppStartTime", QuotedStr(TimeToStr(now)));
        env->SetExpression("AppStartDate", QuotedStr(DateToStr(now)));
        env->SetExpression("AppName", "''");
        return env;
    }();
    return *global;
}

}  // namespace nota
