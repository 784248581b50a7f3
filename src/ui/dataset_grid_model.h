// A table model over a dataset, seen through a data source as a data-aware
// grid sees it: a row per visible record, a column per configured field,
// the dataset's current record as the grid's current row.
//
// Nothing is kept per row: the row count is the dataset's, and a cell is
// read when the view asks for it, by peeking at that record (the field's
// display text, masks and calculated values included). A grid over a
// million records therefore costs no more than one over ten.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "core/text.h"
#include "db/datasets.h"

namespace nota {

struct TGridColumn {
    std::string FieldName;
    AnsiString Title;  // the heading; empty: the field name
    int Width = 64;    // pixels
};

class TDataSetGridModel : public QAbstractTableModel, private TDataLink {
    Q_OBJECT
public:
    TDataSetGridModel(TDataSource* source, std::vector<TGridColumn> columns, QObject* parent = nullptr);
    ~TDataSetGridModel() override;

    const std::vector<TGridColumn>& Columns() const { return columns_; }
    TDataSet* LinkedDataSet() const { return DataSet(); }

    // 0-based row of the dataset's current record, -1 when there is none.
    int CurrentRow() const;
    // Makes the record of that row current (a scroll of the dataset).
    void MoveTo(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's cursor moved (or the rows changed under it).
    void currentRowChanged(int row);

private:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;

    void Reset();
    void BindColumns();
    void NoteCurrentRow();

    std::vector<TGridColumn> columns_;
    std::vector<TField*> fields_;  // per column, bound while the dataset is open
    int rows_ = 0;                 // the row count the view was last told
    int current_ = -1;
};

}  // namespace nota
