// One recorded page drawn at a zoom, with search hits marked.
#pragma once

#include <QWidget>
#include <vector>

#include "report/page_painter.h"

namespace nota {

class TRptPageStore;

class TReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit TReportPageView(QWidget* parent = nullptr);

    void SetPage(const TRptPageStore* store, int index);
    int PageIndex() const { return index_; }
    // 1.0 shows the page at its real size on this screen.
    void SetZoom(double zoom);
    double Zoom() const { return zoom_; }
    void SetMarks(std::vector<TRptMark> marks);
    // Screen pixels of the page at zoom 1.
    QSizeF PageSizeAt100() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateSize();
    const TRptPageStore* store_ = nullptr;
    int index_ = -1;
    double zoom_ = 1.0;
    std::vector<TRptMark> marks_;
};

}  // namespace nota
