/*
 * Replays a stored page's drawing operations through a QPainter and saves a page range as PDF.
 * PaintReportPage scales the painter from tenths of a millimetre to device dots and draws the
 * operations in recorded order, so later ones cover earlier ones. Search marks are drawn last, and
 * the painter's state is restored afterwards. SaveReportPdf sizes a 1200 dpi QPdfWriter to the
 * store's paper and paints each requested page into a temporary file that TReplacingFile commits.
 */
#include "report/page_painter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <memory>

#include "core/replacing_file.h"
#include "core/text.h"
#include "report/fonts.h"
#include "report/page_store.h"
#include "ui/qt_text.h"

namespace nota {

namespace {

QColor ToQColor(TColor c) {
    uint32_t rgb = ColorToRgb(c);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A Clear style gives no pen at all. Otherwise the width is raised to minWidth, so a width of 0
// still draws one device dot.
QPen MakePen(const TRptDrawOp& op, double minWidth) {
    if (op.PenStyle == TRptPenStyle::Clear) return QPen(Qt::NoPen);
    QPen pen(ToQColor(op.PenColor));
    pen.setWidthF(std::max<double>(op.PenWidth, minWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    switch (op.PenStyle) {
        case TRptPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
        case TRptPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
        case TRptPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

}  // namespace

void PaintReportPage(QPainter& painter, const TRptPageStore& store, int index, double dpi,
                     const std::vector<TRptMark>& marks) {
    const TRptStoredPage& page = store.Page(index);
    // At 1200 dpi the scale is about 4.72 dots per tenth of a millimetre and onePixel about 0.21;
    // at 96 dpi they are about 0.378 and 2.65.
    double scale = dpi / 254.0;
    double onePixel = 1.0 / scale;  // one device dot, in tenths of a millimetre
    // Font sizes follow the painter's own device resolution, or 96 when it has none, while
    // geometry follows the dpi argument.
    double deviceDpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 96;
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // -1 matches no font index, so the first text sets the font, and consecutive texts in one font
    // reuse it.
    int currentFont = -1;
    for (const TRptDrawOp& op : page.Ops()) {
        switch (op.Kind) {
            case TRptOpKind::FillRect: {
                // A zero-height rule still shows as one device dot.
                double w = std::max<double>(op.W, onePixel), h = std::max<double>(op.H, onePixel);
                painter.fillRect(QRectF(op.X, op.Y, w, h), ToQColor(op.Color));
                break;
            }
            case TRptOpKind::Text: {
                if (currentFont != op.Font) {
                    painter.setFont(ReportQFont(store.FontAt(op.Font), deviceDpi));
                    currentFont = op.Font;
                }
                // The pen is set for every text, because a line or shape drawn between two texts
                // changes it.
                painter.setPen(ToQColor(store.FontAt(op.Font).Color));
                int align = op.Align == TRptTextAlign::Right    ? Qt::AlignRight
                            : op.Align == TRptTextAlign::Center ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
                // Text sits at the top of its box on one line and is never clipped, so text wider
                // than the box runs past it.
                painter.drawText(QRectF(op.X, op.Y, op.W, op.H),
                                 align | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                                 ToQString(page.TextOf(op)));
                break;
            }
            case TRptOpKind::Line:
                painter.setPen(MakePen(op, onePixel));
                painter.drawLine(QPointF(op.X, op.Y), QPointF(op.X + op.W, op.Y + op.H));
                break;
            case TRptOpKind::Rectangle:
            case TRptOpKind::Ellipse:
            case TRptOpKind::RoundRect: {
                painter.setPen(MakePen(op, onePixel));
                if (op.BrushStyle == TRptBrushStyle::Clear)
                    painter.setBrush(Qt::NoBrush);
                else
                    painter.setBrush(ToQColor(op.Color));
                // The pen lies inside the shape's box, as the design placed it.
                double inset = op.PenStyle == TRptPenStyle::Clear ? 0 : std::max<double>(op.PenWidth, onePixel) / 2;
                // Example: a 3-wide pen on a box at X 100, W 200 gives an inset of 1.5, so the
                // rectangle starts at 101.5 and is 197 wide. The stroke's outer edges then fall at
                // 100 and 300.
                QRectF r(op.X + inset, op.Y + inset, std::max(0.0, op.W - 2 * inset), std::max(0.0, op.H - 2 * inset));
                if (op.Kind == TRptOpKind::Rectangle)
                    painter.drawRect(r);
                else if (op.Kind == TRptOpKind::Ellipse)
                    painter.drawEllipse(r);
                else
                    painter.drawRoundedRect(r, op.Round / 2.0, op.Round / 2.0);
                break;
            }
        }
    }
    // Each mark is drawn over the page, grown by 5 sideways and 3 vertically on every side.
    for (const TRptMark& m : marks) {
        painter.setPen(QPen(QColor(220, 0, 0), 2 * onePixel));
        painter.setBrush(QColor(255, 230, 0, 90));
        painter.drawRect(QRectF(m.X - 5, m.Y - 3, m.W + 10, m.H + 6));
    }
    painter.restore();
}

void SaveReportPdf(const TRptPageStore& store, const std::string& path, int first, int last) {
    int count = store.FinishedCount();
    // With 8 finished pages, first 0 and last 12 give pages 1 to 8. First 5 and last 3 give no
    // pages.
    int from = first > 0 ? first : 1;
    int to = last > 0 ? std::min(last, count) : count;
    // Written beside the target and renamed over it once complete: never
    // through a link placed at its name, never half a PDF.
    TReplacingFile target(path);
    if (!target.Open()) throw ERptFileError(Ansi("Não foi possível gravar o arquivo ") + path);
    target.CloseForWriterByName();
    auto pdfWriter = std::make_unique<QPdfWriter>(QString::fromStdString(target.TempPath()));
    QPdfWriter& writer = *pdfWriter;
    constexpr int kDpi = 1200;
    writer.setResolution(kDpi);
    writer.setTitle(ToQString(store.Title));
    writer.setCreator(QStringLiteral("Cancelamento de Notas"));
    // Paper is in tenths of a millimetre, so 2970 by 2100 becomes a 210 by 297 mm page in
    // landscape. Zero margins put the painter's origin at the paper's corner, as PaintReportPage
    // expects.
    double wmm = store.PaperWidth / 10.0, lmm = store.PaperLength / 10.0;
    bool landscape = wmm > lmm;
    QPageSize size(QSizeF(std::min(wmm, lmm), std::max(wmm, lmm)), QPageSize::Millimeter);
    writer.setPageLayout(
        QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) throw ERptFileError(Ansi("Não foi possível gravar o arquivo ") + path);
    for (int i = from; i <= to; ++i) {
        // 1-based page numbers become the store's 0-based indices.
        if (i > from) writer.newPage();
        PaintReportPage(painter, store, i - 1, kDpi);
    }
    const bool ended = painter.end();
    pdfWriter.reset();  // the file is complete once its writer goes
    if (!ended || !target.Commit()) throw ERptFileError(Ansi("Não foi possível gravar o arquivo ") + path);
}

}  // namespace nota
