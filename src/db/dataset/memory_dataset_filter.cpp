// The local filter of an in-memory dataset: the text is parsed when it is
// set, bound to the fields while the dataset is open, and evaluated once per
// record (the record keeps its result until it changes).
#include "db/dataset/memory_dataset.h"

#include "core/locale.h"
#include "db/dataset/filter_expression.h"

namespace nota {

std::unique_ptr<TFilterExpression> TMemoryDataSet::CompileFilter(const std::string& text, bool bind) {
    auto expression = TFilterExpression::Parse(text, FormatSettings().DecimalSeparator);
    // The field objects of a closed dataset may not be the ones the open
    // makes: names are looked up only once the fields are bound.
    if (bind) expression->Bind([this](std::string_view name) { return FindField(name); });
    return expression;
}

void TMemoryDataSet::SetFilter(std::string text) {
    if (text == filterText_) return;
    // A text that does not parse, or names an unknown field, is refused and
    // the filter in force stays as it was.
    auto compiled = CompileFilter(text, Active());
    filterText_ = std::move(text);
    if (Active()) {
        filter_ = std::move(compiled);
        RefreshFilter();
    }
}

void TMemoryDataSet::SetFilterOptions(TFilterOptions options) {
    if (options == filterOptions_) return;
    filterOptions_ = options;
    RefreshFilter();
}

void TMemoryDataSet::SetFiltered(bool value) {
    // Switching on an open dataset binds the text first, so that a bad field
    // name is reported before any record is hidden.
    if (value && !Filtered() && Active() && !filter_) filter_ = CompileFilter(filterText_, true);
    TDataSet::SetFiltered(value);
}

bool TMemoryDataSet::FilterRecord() { return !filter_ || filter_->Evaluate(filterOptions_); }

}  // namespace nota
