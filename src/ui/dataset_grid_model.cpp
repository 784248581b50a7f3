/*
 * Shows a dataset, reached through a data link, as a read-only Qt table. The dataset's link
 * notifications become Qt updates: activation and layout changes rebuild the whole model, a change
 * of data or of the row count repaints it or rebuilds it, and a scroll moves only the current-row
 * marker. Reset rebinds the column fields and rereads the row count and the current row.
 * NoteCurrentRow refreshes only the marker, and data() reads each cell on request by peeking at
 * its record.
 */
#include "ui/dataset_grid_model.h"

#include "ui/qt_text.h"

namespace nota {

TDataSetGridModel::TDataSetGridModel(TDataSource* source, std::vector<TGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)) {
    // The link has to be attached before Reset, which reads the dataset through it.
    SetDataSource(source);
    Reset();
}

// Detaches the link so the dataset no longer notifies a model that is being destroyed.
TDataSetGridModel::~TDataSetGridModel() { SetDataSource(nullptr); }

int TDataSetGridModel::CurrentRow() const { return current_; }

// Rows start at 0 and record numbers at 1, so row 4 asks for record 5. current_ is not changed
// here; it follows when the dataset reports the scroll.
void TDataSetGridModel::MoveTo(int row) {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row == current_) return;
    ds->SetRecNo(row + 1);
}

int TDataSetGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    // fields_ is empty while the dataset is closed, and a column whose field FindField did not
    // return gives an empty cell.
    TField* field = fields_.empty() ? nullptr : fields_[static_cast<size_t>(index.column())];
    if (!field) return {};
    if (role == Qt::TextAlignmentRole) {
        const TFieldType t = field->DataType();
        const bool number = IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole) return {};
    std::string text;
    // Reads the display text of that record (row + 1) through PeekRecord.
    DataSet()->PeekRecord(index.row() + 1, [&] { text = field->DisplayText(); });
    return ToQString(text);
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
        const TGridColumn& c = columns_[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole) return ToQString(c.Title.empty() ? c.FieldName : c.Title);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    // The row indicator: a pointer at the current record.
    if (role == Qt::DisplayRole) return section == current_ ? QString(QChar(0x25B6)) : QString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TDataSetGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never editable in place
}

void TDataSetGridModel::BindColumns() {
    fields_.clear();
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    for (const TGridColumn& c : columns_) fields_.push_back(ds->FindField(c.FieldName));
}

void TDataSetGridModel::Reset() {
    beginResetModel();
    BindColumns();
    TDataSet* ds = DataSet();
    rows_ = (ds && ds->Active()) ? ds->RecordCount() : 0;
    // Converts the 1-based record number to a row; the row is -1 when the dataset is closed or
    // empty.
    current_ = (ds && ds->Active() && rows_ > 0) ? ds->RecNo() - 1 : -1;
    endResetModel();
    emit currentRowChanged(current_);
}

void TDataSetGridModel::NoteCurrentRow() {
    TDataSet* ds = DataSet();
    const int now = (ds && ds->Active() && rows_ > 0) ? ds->RecNo() - 1 : -1;
    if (now == current_) return;
    const int before = current_;
    current_ = now;
    // Only the old and the new row headers repaint; moving from row 2 to row 5 refreshes sections
    // 2 and 5.
    if (before >= 0) emit headerDataChanged(Qt::Vertical, before, before);
    if (now >= 0) emit headerDataChanged(Qt::Vertical, now, now);
    emit currentRowChanged(now);
}

void TDataSetGridModel::ActiveChanged() { Reset(); }

void TDataSetGridModel::LayoutChanged() { Reset(); }

void TDataSetGridModel::DataSetChanged() {
    // Rows may have come or gone (open, post, delete, refilter); the count
    // and the current row are all there is to refresh.
    TDataSet* ds = DataSet();
    const int count = (ds && ds->Active()) ? ds->RecordCount() : 0;
    // A full reset when the row count differs, or when whether fields are bound no longer matches
    // whether the dataset is open.
    if (count != rows_ || fields_.empty() != (ds == nullptr || !ds->Active())) {
        Reset();
        return;
    }
    // Any visible record may have changed, so every cell is repainted.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    NoteCurrentRow();
}

void TDataSetGridModel::DataSetScrolled() { NoteCurrentRow(); }

void TDataSetGridModel::RecordChanged(TField*) {
    // Only the current record's cells change, so only that row repaints.
    if (current_ >= 0) emit dataChanged(index(current_, 0), index(current_, columnCount() - 1));
}

}  // namespace nota
