// The data grid: a read-only table view over a dataset (TDataSetGridModel)
// with column titles, a row indicator, grid lines, whole-row selection that
// stays visible when the grid loses focus, resizable columns and no editing
// in place. Its current row is the dataset's current record, both ways.
//
// Keys: Delete with Ctrl held asks "Delete record?" (OK/Cancel) and deletes
// the current record only after OK. OnKeyDown sees every key first and may
// mark it handled, as a form's own key handler would.
#pragma once

#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "ui/dataset_grid_model.h"

class QKeyEvent;

namespace nota {

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // Links the grid to `source` with these columns (title, width).
    void SetDataSource(TDataSource* source, std::vector<TGridColumn> columns);
    TDataSetGridModel* GridModel() const { return model_.get(); }
    // Makes `column` at least wide enough to show `widest` in the grid's
    // font without cutting it off; a wider column is left as it is.
    void WidenColumnFor(int column, const QString& widest);

    // Called for every key pressed in the grid before the grid acts on it.
    std::function<void(QKeyEvent& key, bool& handled)> OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void FollowDataSet(int row);
    void DeleteCurrentRecord();

    std::unique_ptr<TDataSetGridModel> model_;
    bool following_ = false;  // moving the view to the dataset's row, not the reverse
};

}  // namespace nota
