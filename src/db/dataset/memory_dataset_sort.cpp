// The local sort order of an in-memory dataset (IndexFieldNames), and the
// preparation of the filter and the sort at each open.
#include "db/dataset/memory_dataset.h"

#include "db/dataset/filter_expression.h"

namespace nota {

namespace {

bool IsBlankText(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) > ' ') return false;
    }
    return true;
}

}  // namespace

void TMemoryDataSet::SetIndexFieldNames(std::string text) {
    if (text == indexFieldNames_) return;
    // Syntax and column names are checked before anything changes, so a
    // refused text leaves the order in force.
    const std::vector<TIndexFieldEntry> entries = ParseIndexFieldNames(text);
    if (!Active()) {
        indexFieldNames_ = std::move(text);
        // The columns are looked up at the next open; a blank text restores
        // the order the rows are read in.
        if (entries.empty()) cursor_.SetComparison(nullptr);
        return;
    }
    CheckBrowseMode();
    std::vector<TSortColumn> columns = ResolveSortColumns(entries, FieldDefs());
    indexFieldNames_ = std::move(text);
    sortColumns_ = std::move(columns);
    if (sortColumns_.empty()) {
        SetRecordComparison(nullptr);
    } else {
        SetRecordComparison([this](const TRecordItem& a, const TRecordItem& b) {
            return CompareSortRecords(*store_, a.Record(), b.Record(), sortColumns_);
        });
    }
}

void TMemoryDataSet::PrepareFilterAndSort() {
    // Fields are bound now: the filter's names and the sort's columns are
    // looked up against this open's fields. Either may fail the open.
    filter_.reset();
    if (Filtered()) filter_ = CompileFilter(filterText_, true);
    sortColumns_.clear();
    if (IsBlankText(indexFieldNames_)) return;
    sortColumns_ = ResolveSortColumns(ParseIndexFieldNames(indexFieldNames_), FieldDefs());
    cursor_.SetComparison([this](const TRecordItem& a, const TRecordItem& b) {
        return CompareSortRecords(*store_, a.Record(), b.Record(), sortColumns_);
    });
}

}  // namespace nota
