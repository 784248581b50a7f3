// DesenharPagina: one page of the job as a picture of fixed-pitch text, for
// the preview window and for the graphic printer model.
#include <cmath>
#include <vector>

#include "textprint/entry.h"
#include "textprint/print_job.h"
#include "textprint/text_printer.h"

namespace nota {

namespace {

constexpr TColor kLightGrey = 0x00C0C0C0;
constexpr TColor kStripe = 0x00ECFEE9;  // red 233, green 254, blue 236

// A segment from (x1, y1) to (x2, y2) in cell pixels, offset by the cell's top-left corner.
struct Stroke {
    int x1, y1, x2, y2;
};

// The strokes of one box-drawing letter in an 8 x 16 cell.
const std::vector<Stroke>& StrokesOf(char letter) {
    static const std::vector<Stroke> none;
    static const std::vector<std::pair<char, std::vector<Stroke>>> table = {
        {'=', {{0, 5, 8, 5}, {0, 8, 8, 8}}},
        {'I', {{3, 0, 3, 16}, {6, 0, 6, 16}}},
        {'#',
         {{0, 5, 3, 5},
          {3, 0, 3, 5},
          {6, 5, 8, 5},
          {6, 0, 6, 5},
          {6, 8, 8, 8},
          {6, 8, 6, 16},
          {0, 8, 3, 8},
          {3, 8, 3, 16}}},
        {'[', {{3, 0, 3, 16}, {6, 5, 8, 5}, {6, 0, 6, 5}, {6, 8, 8, 8}, {6, 8, 6, 16}}},
        {']', {{0, 5, 3, 5}, {3, 0, 3, 5}, {0, 8, 3, 8}, {3, 8, 3, 16}, {6, 0, 6, 16}}},
        {'T', {{6, 8, 8, 8}, {6, 8, 6, 16}, {0, 8, 3, 8}, {3, 8, 3, 16}, {0, 5, 8, 5}}},
        {'V', {{0, 5, 3, 5}, {3, 0, 3, 5}, {6, 5, 8, 5}, {6, 0, 6, 5}, {0, 8, 8, 8}}},
        {'A', {{3, 5, 8, 5}, {6, 8, 8, 8}, {3, 5, 3, 16}, {6, 8, 6, 16}}},
        {'B', {{0, 5, 6, 5}, {0, 8, 3, 8}, {3, 8, 3, 16}, {6, 5, 6, 16}}},
        {'C', {{0, 5, 3, 5}, {0, 8, 6, 8}, {3, 0, 3, 5}, {6, 0, 6, 8}}},
        {'D', {{6, 5, 8, 5}, {4, 8, 8, 8}, {3, 0, 3, 8}, {6, 0, 6, 5}}},
        {'-', {{0, 7, 8, 7}}},
        {'i', {{4, 0, 4, 16}}},
        {'+', {{0, 7, 8, 7}, {4, 0, 4, 16}}},
        {'t', {{0, 7, 8, 7}, {4, 7, 4, 16}}},
        {'v', {{0, 7, 8, 7}, {4, 0, 4, 7}}},
        {'<', {{4, 0, 4, 16}, {4, 7, 8, 7}}},
        {'>', {{4, 0, 4, 16}, {0, 7, 4, 7}}},
        {'a', {{4, 7, 8, 7}, {4, 7, 4, 16}}},
        {'b', {{0, 7, 4, 7}, {4, 7, 4, 16}}},
        {'c', {{0, 7, 4, 7}, {4, 0, 4, 7}}},
        {'d', {{4, 7, 8, 7}, {4, 0, 4, 7}}},
    };
    // Linear search over the letters; a letter missing from the table, such as a space, draws
    // nothing.
    for (const auto& [l, strokes] : table)
        if (l == letter) return strokes;
    return none;
}

}  // namespace

// Half a line of paper above the first line and below the last on the
// tractor-feed sheet, so the text does not touch the sheet's edges.
constexpr double kTractorMargin = 8;

void TTextPrinter::DesenharPagina(int pagina, TPageCanvas& canvas, bool preview) {
    const int C = TamanhoQteColunas;
    const int L = TamanhoQteLinhas;
    const bool tractor = preview && OpcoesPreview.Remalina;
    const bool framed = preview && !OpcoesPreview.Remalina;
    const bool zebra = preview && OpcoesPreview.PaginaZebrada;

    double width = 8.0 * C, height = 16.0 * L;
    double tx = 0, ty = 0;
    TColor paper = clWhite;
    // The tractor sheet adds 70 pixels of width for the sprocket bands, with the text 36 pixels
    // in, plus half-line margins above and below. The framed sheet adds a 15-pixel border on every
    // side.
    if (tractor) {
        width += 70;
        height += 2 * kTractorMargin;
        tx = 36;
        ty = kTractorMargin;
    } else if (framed) {
        width += 30;
        height += 30;
        tx = ty = 15;
    }
    if (preview) paper = OpcoesPreview.CorPapelPreview;

    canvas.FillRect({0, 0, width, height}, paper);
    if (tractor) {
        canvas.Line(31, 0, 31, height, kLightGrey, TPenStyle::Dotted);
        canvas.Line(width - 32, 0, width - 32, height, kLightGrey, TPenStyle::Dotted);
        // One pair of sprocket holes per three lines, 48 pixels apart: a 66-line page gets 22
        // pairs, the first at y 20.
        for (int k = 1; k <= L / 3; ++k) {
            double y = (k - 1) * 48.0 + 20;
            canvas.Ellipse({10, y, 21, y + 11}, kLightGrey, clBtnFace);
            canvas.Ellipse({width - 21, y, width - 10, y + 11}, kLightGrey, clBtnFace);
        }
    } else if (framed) {
        canvas.FrameRect({0, 0, width, height}, clBlack, TPenStyle::Solid);
        canvas.FrameRect({12, 12, width - 13, height - 13}, kLightGrey, TPenStyle::Dotted);
    }
    if (zebra) {
        for (int l = 1; l <= L - 1; l += 2) {
            if (tractor)
                canvas.FillRect({33, 16.0 * (l - 1) + ty, width - 33, 16.0 * l + 1 + ty}, kStripe);
            else
                canvas.FillRect({15, 16.0 * (l - 1) + 15, width - 16, 16.0 * l + 16}, kStripe);
        }
    }
    // A line longer than the page stops at the page's edge, as on paper,
    // instead of running over the margin and out of the sheet.
    if (preview) canvas.ClipTo({tx, ty, tx + 8.0 * C + (framed ? 1 : 0), ty + 16.0 * L + (framed ? 1 : 0)});
    DrawEntries(pagina, canvas, preview, 1, L, tx, ty);
}

void TTextPrinter::DesenharLinhas(int pagina, TPageCanvas& canvas, int primeira, int ultima) {
    canvas.FillRect({0, 0, 8.0 * TamanhoQteColunas, 16.0 * (ultima - primeira + 1)}, clWhite);
    DrawEntries(pagina, canvas, false, primeira, ultima, 0, -16.0 * (primeira - 1));
}

void TTextPrinter::DrawEntries(int pagina, TPageCanvas& canvas, bool preview, int primeira, int ultima, double tx,
                               double ty) {
    TTextJob& job = Job();
    const bool tractor = preview && OpcoesPreview.Remalina;
    const bool framed = preview && !OpcoesPreview.Remalina;
    const bool zebra = preview && OpcoesPreview.PaginaZebrada;
    // Box strokes sit one pixel left of the text on the tractor sheet.
    const double bx = tractor ? tx - 1 : tx;
    const TColor paper = preview ? OpcoesPreview.CorPapelPreview : clWhite;
    const TColor ink = preview ? OpcoesPreview.CorLetraPreview : clBlack;
    // PageRange limits the loop to this page's slice of the sorted list.
    auto [from, to] = job.entries.PageRange(pagina);
    for (int i = from; i < to; ++i) {
        TEntry e;
        const bool parsed = ParseEntry(job.entries[i], e);
        // Entries of other lines belong to another sheet of the same page;
        // each entry counts once in the progress, on the sheet that draws it.
        if (parsed && (e.line < primeira || e.line > ultima)) continue;
        // Only printing steps the progress and polls for cancel; a cancel leaves the page part
        // drawn.
        if (!preview) {
            Ui().ProcessMessages();
            if (progress_) progress_->Step();
            if (RunCancelled()) return;
        }
        // Unreadable entries and control-code entries take no room on the picture.
        if (!parsed || e.kind == 'C') continue;
        if (e.kind == 'B') {
            // Box letters take one cell each and are drawn as strokes in the ink colour.
            for (size_t k = 0; k < e.text.size(); ++k) {
                double cx = bx + 8.0 * (e.column + static_cast<int>(k) - 1);
                double cy = ty + 16.0 * (e.line - 1);
                for (const Stroke& s : StrokesOf(e.text[k]))
                    canvas.Line(cx + s.x1, cy + s.y1, cx + s.x2, cy + s.y2, ink, TPenStyle::Solid);
            }
            continue;
        }
        double r = 1.0;
        int code = e.style;
        int fontStyle = 0;
        // Style bits above 7 pick a width factor, and the lowest such bit wins because each later
        // test overwrites r. Style 82 (64 + 16 + 2) takes widthFactors[1] and keeps font style 2.
        if (code >= 128) {
            r = job.widthFactors[4];
            code -= 128;
        }
        if (code >= 64) {
            r = job.widthFactors[3];
            code -= 64;
        }
        if (code >= 32) {
            r = job.widthFactors[2];
            code -= 32;
        }
        if (code >= 16) {
            r = job.widthFactors[1];
            code -= 16;
        }
        if (code >= 8) {
            r = job.widthFactors[0];
            code -= 8;
        }
        fontStyle = code & 7;
        const double len = static_cast<double>(e.text.size());
        // The width is the text's cell count times the factor. Column 5 with 10 characters at
        // factor 2 spans x 32 to 192 past tx.
        TRectF rect{std::round(8.0 * (e.column - 1) + tx), std::round(16.0 * (e.line - 1) + ty),
                    std::round(8.0 * (len * r + e.column - 1) + tx), std::round(16.0 * e.line + ty)};
        // In the framed preview each rectangle grows one pixel right and down, matching the clip,
        // which is one pixel larger.
        if (framed) {
            rect.right += 1;
            rect.bottom += 1;
        }
        TColor background = zebra && (e.line % 2 == 1) ? kStripe : paper;
        canvas.StretchText(rect, e.text, fontStyle, ink, background);
    }
}

}  // namespace nota
