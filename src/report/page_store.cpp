/*
 * Records pages into TRptPageStore and converts colours. Each page keeps its operations plus one
 * text buffer that its text operations slice into. The store owns the pages and a shared font
 * table, and current_ marks the page being recorded.
 */
#include "report/page_store.h"

namespace nota {

void TRptStoredPage::AddText(TRptDrawOp op, std::string_view text) {
    // The offset is read before appending: after 5 bytes, a 3-byte text gets offset 5 and length
    // 3.
    op.TextOffset = static_cast<uint32_t>(text_.size());
    op.TextLength = static_cast<uint32_t>(text.size());
    text_.append(text);
    ops_.push_back(op);
}

void TRptPageStore::Clear() {
    pages_.clear();
    fonts_.clear();
    current_ = nullptr;
    finished_ = false;
}

TRptStoredPage& TRptPageStore::BeginPage() {
    if (current_ != nullptr) EndPage();
    pages_.push_back(std::make_unique<TRptStoredPage>());
    current_ = pages_.back().get();
    return *current_;
}

// current_ is cleared before the listener runs, so FinishedCount already counts the page it
// reports.
void TRptPageStore::EndPage() {
    if (current_ == nullptr) return;
    current_->Shrink();
    current_ = nullptr;
    if (OnPageFinished) OnPageFinished(PageCount() - 1);
}

void TRptPageStore::Finish() {
    EndPage();
    finished_ = true;
    if (OnFinished) OnFinished();
}

// The slot is replaced by an empty page rather than erased, so later indices keep their meaning.
void TRptPageStore::Release(int index) { pages_.at(static_cast<size_t>(index)) = std::make_unique<TRptStoredPage>(); }

// A font equal in every field to a stored one returns that font's index.
uint16_t TRptPageStore::FontIndex(const TRptFont& font) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font) return static_cast<uint16_t>(i);
    fonts_.push_back(font);
    return static_cast<uint16_t>(fonts_.size() - 1);
}

size_t TRptPageStore::MemoryBytes() const {
    size_t total = sizeof(*this) + pages_.capacity() * sizeof(void*);
    for (const auto& p : pages_) total += p->MemoryBytes();
    for (const auto& f : fonts_) total += sizeof(f) + f.Name.capacity();
    return total;
}

void TRptPageStore::Assign(TRptPageStore&& other) {
    PaperWidth = other.PaperWidth;
    PaperLength = other.PaperLength;
    Orientation = other.Orientation;
    PaperSizeCode = other.PaperSizeCode;
    Title = std::move(other.Title);
    Copies = other.Copies;
    FirstPage = other.FirstPage;
    LastPage = other.LastPage;
    pages_ = std::move(other.pages_);
    fonts_ = std::move(other.fonts_);
    current_ = nullptr;
    finished_ = true;
}

uint32_t ColorToRgb(TColor color) {
    // A top byte of all ones marks a system colour numbered by the low byte. Otherwise red sits in
    // the low byte and blue in the third, so 0x0000FF becomes 0xFF0000.
    if ((color & 0xFF000000u) == 0xFF000000u) {
        switch (color & 0xFF) {
            case 0x05: return 0xFFFFFF;  // window background
            case 0x08: return 0x000000;  // window text
            case 0x0F: return 0xF0F0F0;  // button face
            case 0x10: return 0xA0A0A0;  // button shadow
            case 0x12: return 0x000000;  // button text
            default: return 0xC0C0C0;
        }
    }
    uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

}  // namespace nota
