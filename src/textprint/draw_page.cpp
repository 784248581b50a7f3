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
constexpr TColor kStripe = 0x00ECFEE9;   // red 233, green 254, blue 236

struct Stroke {
    int x1, y1, x2, y2;
};

// The strokes of one box-drawing letter in an 8 x 16 cell.
const std::vector<Stroke>& StrokesOf(char letter) {
    static const std::vector<Stroke> none;
    static const std::vector<std::pair<char, std::vector<Stroke>>> table = {
        {'=', {{0, 5, 8, 5}, {0, 8, 8, 8}}},
        {'I', {{3, 0, 3, 16}, {6, 0, 6, 16}}},
        {'#', {{0, 5, 3, 5}, {3, 0, 3, 5}, {6, 5, 8, 5}, {6, 0, 6, 5}, {6, 8, 8, 8}, {6, 8, 6, 16}, {0, 8, 3, 8}, {3, 8, 3, 16}}},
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
    for (const auto& [l, strokes] : table)
        if (l == letter) return strokes;
    return none;
}

}  // namespace

void TTextPrinter::DesenharPagina(int pagina, TPageCanvas& canvas, bool preview) {
    TTextJob& job = Job();
    const int C = TamanhoQteColunas;
    const int L = TamanhoQteLinhas;
    const bool tractor = preview && OpcoesPreview.Remalina;
    const bool framed = preview && !OpcoesPreview.Remalina;
    const bool zebra = preview && OpcoesPreview.PaginaZebrada;

    double width = 8.0 * C, height = 16.0 * L;
    double tx = 0, ty = 0, bx = 0, by = 0;
    TColor paper = clWhite, ink = clBlack;
    if (tractor) {
        width += 70;
        tx = 36;
        bx = 35;
    } else if (framed) {
        width += 30;
        height += 30;
        tx = ty = bx = by = 15;
    }
    if (preview) {
        paper = OpcoesPreview.CorPapelPreview;
        ink = OpcoesPreview.CorLetraPreview;
    }

    canvas.FillRect({0, 0, width, height}, paper);
    if (tractor) {
        canvas.Line(31, 0, 31, height, kLightGrey, TPenStyle::Dotted);
        canvas.Line(width - 32, 0, width - 32, height, kLightGrey, TPenStyle::Dotted);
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
                canvas.FillRect({33, 16.0 * (l - 1), width - 33, 16.0 * l + 1}, kStripe);
            else
                canvas.FillRect({15, 16.0 * (l - 1) + 15, width - 16, 16.0 * l + 16}, kStripe);
        }
    }

    auto [from, to] = job.entries.PageRange(pagina);
    for (int i = from; i < to; ++i) {
        if (!preview) {
            Ui().ProcessMessages();
            if (progress_) progress_->Step();
            if (RunCancelled()) return;
        }
        TEntry e;
        if (!ParseEntry(job.entries[i], e) || e.kind == 'C') continue;
        if (e.kind == 'B') {
            for (size_t k = 0; k < e.text.size(); ++k) {
                double cx = bx + 8.0 * (e.column + static_cast<int>(k) - 1);
                double cy = by + 16.0 * (e.line - 1);
                for (const Stroke& s : StrokesOf(e.text[k]))
                    canvas.Line(cx + s.x1, cy + s.y1, cx + s.x2, cy + s.y2, ink, TPenStyle::Solid);
            }
            continue;
        }
        double r = 1.0;
        int code = e.style;
        int fontStyle = 0;
        if (code >= 128) { r = job.widthFactors[4]; code -= 128; }
        if (code >= 64) { r = job.widthFactors[3]; code -= 64; }
        if (code >= 32) { r = job.widthFactors[2]; code -= 32; }
        if (code >= 16) { r = job.widthFactors[1]; code -= 16; }
        if (code >= 8) { r = job.widthFactors[0]; code -= 8; }
        fontStyle = code & 7;
        const double len = static_cast<double>(e.text.size());
        TRectF rect{std::round(8.0 * (e.column - 1) + tx), std::round(16.0 * (e.line - 1) + ty),
                    std::round(8.0 * (len * r + e.column - 1) + tx), std::round(16.0 * e.line + ty)};
        if (framed) {
            rect.right += 1;
            rect.bottom += 1;
        }
        TColor background = zebra && (e.line % 2 == 1) ? kStripe : paper;
        canvas.StretchText(rect, e.text, fontStyle, ink, background);
    }
}

}  // namespace nota
