// Replays recorded pages onto a QPainter at any resolution, and writes them
// to PDF with real (selectable, searchable) text.
#pragma once

#include <string>
#include <vector>

class QPainter;
class QRectF;

namespace nota {

class TRptPageStore;

// A rectangle in tenths of a millimetre to mark on the page (a search hit).
struct TRptMark {
    int X = 0, Y = 0, W = 0, H = 0;
};

// Paints page `index` with the painter set up so that one tenth of a
// millimetre is `scale` device dots and the paper's corner is at the
// painter's current origin. `dpi` is the device's logical resolution.
void PaintReportPage(QPainter& painter, const TRptPageStore& store, int index, double dpi,
                     const std::vector<TRptMark>& marks = {});

// Writes pages first..last (1-based, inclusive; 0 for all) to a PDF file.
// Raises ERptFileError when the file cannot be written.
void SaveReportPdf(const TRptPageStore& store, const std::string& path, int first = 0, int last = 0);

}  // namespace nota
