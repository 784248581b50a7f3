/*
 * A widget that draws one page of a page store at a zoom, inside a grey border, and sizes itself
 * so a scroll area can scroll it. SetPage, SetZoom and SetMarks store their input and repaint; the
 * first two also recompute the fixed size from the store's paper size. The store is not owned and
 * must outlive its use here.
 */
#include "report/window/report_page_view.h"

#include <QPainter>

#include "report/page_store.h"

namespace nota {

namespace {
constexpr int kBorder = 10;  // grey around the sheet
}

TReportPageView::TReportPageView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void TReportPageView::SetPage(const TRptPageStore* store, int index) {
    store_ = store;
    index_ = index;
    UpdateSize();
    update();
}

void TReportPageView::SetZoom(double zoom) {
    // Zoom is held between 5% and 800%, whatever the caller asks.
    zoom_ = std::clamp(zoom, 0.05, 8.0);
    UpdateSize();
    update();
}

void TReportPageView::SetMarks(std::vector<TRptMark> marks) {
    marks_ = std::move(marks);
    update();
}

QSizeF TReportPageView::PageSizeAt100() const {
    if (store_ == nullptr) return QSizeF(0, 0);
    double dpiX = logicalDpiX(), dpiY = logicalDpiY();
    // Paper sizes are in tenths of a millimetre, 254 to the inch: a 2100-wide page at 96 dpi is
    // about 794 pixels.
    return QSizeF(store_->PaperWidth / 254.0 * dpiX, store_->PaperLength / 254.0 * dpiY);
}

void TReportPageView::UpdateSize() {
    QSizeF s = PageSizeAt100() * zoom_;
    setFixedSize(static_cast<int>(s.width()) + 2 * kBorder, static_cast<int>(s.height()) + 2 * kBorder);
}

void TReportPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    // With no store or an index outside the finished pages, only the grey background is drawn.
    if (store_ == nullptr || index_ < 0 || index_ >= store_->FinishedCount()) return;
    QSizeF s = PageSizeAt100() * zoom_;
    QRectF sheet(kBorder, kBorder, s.width(), s.height());
    // A dark copy of the sheet 3 pixels down and right acts as its shadow.
    painter.fillRect(sheet.translated(3, 3), QColor(60, 60, 60));
    painter.fillRect(sheet, Qt::white);
    painter.translate(kBorder, kBorder);
    painter.setClipRect(QRectF(0, 0, s.width(), s.height()));
    // Passes pixels per inch at this zoom, so the painter scales tenths of a millimetre itself.
    PaintReportPage(painter, *store_, index_, logicalDpiY() * zoom_, marks_);
}

}  // namespace nota
