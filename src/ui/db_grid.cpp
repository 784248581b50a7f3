#include "ui/db_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include "core/dialogs.h"

namespace nota {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Fixed row heights: the view then needs nothing per row, whatever the count.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(17);
    verticalHeader()->setMinimumSectionSize(17);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
    // The selected row keeps its highlight when another control has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

TDBGrid::~TDBGrid() { setModel(nullptr); }

void TDBGrid::SetDataSource(TDataSource* source, std::vector<TGridColumn> columns) {
    auto model = std::make_unique<TDataSetGridModel>(source, std::move(columns));
    setModel(model.get());
    model_ = std::move(model);
    connect(model_.get(), &TDataSetGridModel::currentRowChanged, this, &TDBGrid::FollowDataSet);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] { FollowDataSet(model_->CurrentRow()); });
    const auto& cols = model_->Columns();
    for (size_t i = 0; i < cols.size(); ++i) setColumnWidth(static_cast<int>(i), cols[i].Width);
    FollowDataSet(model_->CurrentRow());
}

void TDBGrid::WidenColumnFor(int column, const QString& widest) {
    // The cell's text sits between the delegate's margins (the focus frame
    // margin plus one on each side) and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int needed = fontMetrics().horizontalAdvance(widest) + 2 * margin + 1;
    if (columnWidth(column) < needed) setColumnWidth(column, needed);
}

void TDBGrid::FollowDataSet(int row) {
    if (!model_) return;
    following_ = true;
    if (row < 0) {
        clearSelection();
        setCurrentIndex({});
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex at = model_->index(row, column);
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(at);
    }
    following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!following_ && model_ && current.isValid() && current.row() != model_->CurrentRow())
        model_->MoveTo(current.row());
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    if (OnKeyDown) OnKeyDown(*event, handled);
    if (handled) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        // A grid deletes only with Ctrl held; plain Delete has nothing to
        // do in a grid that never edits.
        if (event->modifiers() & Qt::ControlModifier) DeleteCurrentRecord();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::DeleteCurrentRecord() {
    TDataSet* ds = model_ ? model_->LinkedDataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    if (MessageBox("Confirm", "Delete record?", TMsgDlgType::mtConfirmation, mbOKCancel, mrOK) != mrOK) return;
    ds->Delete();
}

}  // namespace nota
