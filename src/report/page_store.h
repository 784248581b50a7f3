// Finished report pages, recorded as drawing operations in tenths of a
// millimetre so that they replay at any resolution: the preview's zoom, a
// printer's dots, a PDF. Pages are appended as generation finishes them and
// a listener hears of each one, so a preview can show page 1 while page 2 is
// still being laid out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour.h"
#include "core/exceptions.h"
#include "core/text.h"

namespace nota {

enum TRptFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TRptFont {
    std::string Name = "Arial";
    double Size = 10;  // points
    uint8_t Style = 0;
    TColor Color = clBlack;
    bool operator==(const TRptFont&) const = default;
};

enum class TRptOpKind : uint8_t { FillRect, Text, Rectangle, Ellipse, Line, RoundRect };
enum class TRptTextAlign : uint8_t { Left, Right, Center };
enum class TRptPenStyle : uint8_t { Solid, Dash, Dot, DashDot, Clear };
enum class TRptBrushStyle : uint8_t { Solid, Clear };

struct TRptPen {
    TColor Color = clBlack;
    int Width = 3;  // tenths of a millimetre; never thinner than a device pixel
    TRptPenStyle Style = TRptPenStyle::Solid;
};

struct TRptBrush {
    TColor Color = clWhite;
    TRptBrushStyle Style = TRptBrushStyle::Solid;
};

// One recorded drawing. Lengths in tenths of a millimetre from the paper's
// top-left corner. A filled rectangle is at least one device pixel thick,
// so hairline frames never vanish on a coarse device.
struct TRptDrawOp {
    TRptOpKind Kind = TRptOpKind::FillRect;
    TRptTextAlign Align = TRptTextAlign::Left;
    TRptPenStyle PenStyle = TRptPenStyle::Solid;
    TRptBrushStyle BrushStyle = TRptBrushStyle::Solid;
    uint16_t Font = 0;     // Text: index into the store's font table
    int16_t PenWidth = 0;  // shapes
    int32_t X = 0, Y = 0, W = 0, H = 0;
    TColor Color = 0;  // fill or text colour
    TColor PenColor = 0;
    int32_t Round = 0;                        // RoundRect corner size
    uint32_t TextOffset = 0, TextLength = 0;  // Text: bytes in the page's text
    // Line: from (X, Y) to (X + W, Y + H).
};

class TRptStoredPage {
public:
    const std::vector<TRptDrawOp>& Ops() const { return ops_; }
    std::string_view TextOf(const TRptDrawOp& op) const {
        return std::string_view(text_).substr(op.TextOffset, op.TextLength);
    }
    size_t MemoryBytes() const { return sizeof(*this) + ops_.capacity() * sizeof(TRptDrawOp) + text_.capacity(); }

    void Add(const TRptDrawOp& op) { ops_.push_back(op); }
    void AddText(TRptDrawOp op, std::string_view text);
    void Shrink() {
        ops_.shrink_to_fit();
        text_.shrink_to_fit();
    }

private:
    friend class TRptPageStoreFile;
    std::vector<TRptDrawOp> ops_;
    AnsiString text_;
};

enum class TRptOrientation : uint8_t { Portrait, Landscape };

class TRptPageStore {
public:
    // Paper as oriented, in tenths of a millimetre, and the job's settings.
    int PaperWidth = 2100;
    int PaperLength = 2970;
    TRptOrientation Orientation = TRptOrientation::Portrait;
    int PaperSizeCode = 0;  // TRptPaperSize of the report, kept for printing
    AnsiString Title;
    int Copies = 1;
    int FirstPage = 0;  // 0: from the first page
    int LastPage = 0;   // 0: to the last page

    // A store that is being filled tells this listener each time a page is
    // finished (0-based index) and when the whole report is done.
    std::function<void(int page)> OnPageFinished;
    std::function<void()> OnFinished;

    void Clear();
    // Starts recording a new page; the one being recorded is finished first.
    TRptStoredPage& BeginPage();
    void EndPage();
    void Finish();
    bool Finished() const { return finished_; }
    bool Recording() const { return current_ != nullptr; }
    TRptStoredPage* Current() { return current_; }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Finished pages only, 0-based.
    int FinishedCount() const { return current_ != nullptr ? PageCount() - 1 : PageCount(); }
    const TRptStoredPage& Page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
    // Drops a finished page's drawings (printing straight to a device keeps
    // nothing it has already sent).
    void Release(int index);

    uint16_t FontIndex(const TRptFont& font);
    const TRptFont& FontAt(uint16_t index) const { return fonts_.at(index); }
    const std::vector<TRptFont>& Fonts() const { return fonts_; }

    size_t MemoryBytes() const;

    // Takes another store's pages and settings (a loaded file), leaving the
    // listeners as they are.
    void Assign(TRptPageStore&& other);

private:
    friend class TRptPageStoreFile;
    std::vector<std::unique_ptr<TRptStoredPage>> pages_;
    std::vector<TRptFont> fonts_;
    TRptStoredPage* current_ = nullptr;
    bool finished_ = false;
};

// Saved reports: a versioned binary file of our own. Load never changes the
// store it is given unless the whole file was read; a truncated or foreign
// file raises ERptFileError with a message for the operator.
class ERptFileError : public Exception {
public:
    using Exception::Exception;
};
void SavePageStore(const TRptPageStore& store, const std::string& path);
void LoadPageStore(TRptPageStore& store, const std::string& path);

// The system colours' RGB values, as painted.
uint32_t ColorToRgb(TColor color);

}  // namespace nota
