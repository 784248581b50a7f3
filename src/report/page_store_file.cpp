// The saved-report file: "NOTARPT1" magic, a version, the job settings, the
// font table, then every page's drawings and text. Numbers are little-endian.
// Loading reads the whole file into a fresh store and only then hands it
// over, so a bad file leaves what the preview shows untouched.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/replacing_file.h"
#include "core/text.h"
#include "report/page_store.h"

namespace nota {

namespace {

// The first seven bytes tell a saved report from any other file; the eighth is checked together
// with kVersion in Decode, so a file that differs only there is refused as an unknown version
// rather than as a foreign file.
constexpr char kMagic[8] = {'N', 'O', 'T', 'A', 'R', 'P', 'T', '1'};
constexpr uint32_t kVersion = 1;
// Far beyond any real report; a corrupt count must not make us allocate
// gigabytes before we notice the file is short.
constexpr uint32_t kMaxCount = 10'000'000;

// Appends fields to a growing byte string, little-endian. Reader takes them back in the same
// order, so a field added to Encode must be added at the same place in Decode.
class Writer {
public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) {
        // Lowest byte first: U32(0x01020304) appends 04 03 02 01.
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Writes the two's complement bit pattern, so -1 becomes FF FF FF FF and Reader::I32 turns it
    // back into -1.
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // The double's eight bytes are copied bit for bit, low 32 bits first, so a size read back is
    // exactly the one written.
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    // A 4-byte length and then the raw bytes, with no terminator: "abc" becomes 03 00 00 00 'a'
    // 'b' 'c'.
    void Str(std::string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        out_.append(s);
    }
    void Raw(const char* p, size_t n) { out_.append(p, n); }
    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
};

// Walks a view of the input with a cursor. Every read first checks that enough bytes remain and
// throws ERptFileError otherwise, so a short file stops decoding instead of reading past the end.
// The view is not owned, so the bytes must outlive the Reader.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(in_[pos_++]);
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        // Each char goes through uint8_t before the shift, so a byte with its high bit set does
        // not sign-extend into the upper bits.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        // Low half first, matching Writer::F64; the declaration reads lo before hi.
        uint64_t lo = U32(), hi = U32();
        uint64_t bits = lo | (hi << 32);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string Str() {
        uint32_t n = U32();
        Need(n);
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // Used for every count that drives a loop or a push_back, so a damaged count is refused before
    // any work is done.
    uint32_t Count() {
        uint32_t n = U32();
        if (n > kMaxCount) throw ERptFileError(Ansi("O arquivo do relatório está corrompido."));
        return n;
    }
    // The view points into the input, not into a copy.
    std::string_view Take(size_t n) {
        Need(n);
        std::string_view v = in_.substr(pos_, n);
        pos_ += n;
        return v;
    }
    bool AtEnd() const { return pos_ == in_.size(); }
    size_t Remaining() const { return in_.size() - pos_; }

private:
    // Written as size minus pos rather than pos plus n, so a huge n read from a damaged file
    // cannot wrap the sum. pos never passes size, so the subtraction cannot underflow.
    void Need(size_t n) {
        if (in_.size() - pos_ < n) throw ERptFileError(Ansi("O arquivo do relatório está incompleto."));
    }
    std::string_view in_;
    size_t pos_ = 0;
};

// FNV-1a, 64 bits: enough to tell a damaged file from a good one.
uint64_t Checksum(std::string_view bytes) {
    // Starting value and multiplier of FNV-1a. Changing either makes every existing file fail its
    // check.
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes) {
        // XOR first, then multiply: this order is what makes it the 1a variant.
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// Encode and Decode are the only writer and reader of the format and list the fields in the same
// order. Both reach the store's fonts_ and pages_ and each page's ops_ and text_ directly.
class TRptPageStoreFile {
public:
    static std::string Encode(const TRptPageStore& store) {
        Writer w;
        w.Raw(kMagic, 8);
        w.U32(kVersion);
        w.I32(store.PaperWidth);
        w.I32(store.PaperLength);
        w.U8(static_cast<uint8_t>(store.Orientation));
        w.I32(store.PaperSizeCode);
        w.Str(store.Title);
        w.I32(store.Copies);
        w.I32(store.FirstPage);
        w.I32(store.LastPage);
        w.U32(static_cast<uint32_t>(store.fonts_.size()));
        for (const TRptFont& f : store.fonts_) {
            w.Str(f.Name);
            w.F64(f.Size);
            w.U8(f.Style);
            w.U32(f.Color);
        }
        // Only finished pages are written; a page still being recorded is left out.
        int count = store.FinishedCount();
        w.U32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            const TRptStoredPage& page = store.Page(i);
            w.U32(static_cast<uint32_t>(page.ops_.size()));
            for (const TRptDrawOp& op : page.ops_) {
                w.U8(static_cast<uint8_t>(op.Kind));
                w.U8(static_cast<uint8_t>(op.Align));
                w.U8(static_cast<uint8_t>(op.PenStyle));
                w.U8(static_cast<uint8_t>(op.BrushStyle));
                // Written as 32 bits, although Decode keeps only 16 of them.
                w.U32(op.Font);
                w.I32(op.PenWidth);
                w.I32(op.X);
                w.I32(op.Y);
                w.I32(op.W);
                w.I32(op.H);
                w.U32(op.Color);
                w.U32(op.PenColor);
                w.I32(op.Round);
                // Offset and length index into the page's text_, which follows all of its
                // operations.
                w.U32(op.TextOffset);
                w.U32(op.TextLength);
            }
            w.Str(page.text_);
        }
        // A checksum of everything before it, then the magic again: a file cut
        // at a page boundary or damaged inside a drawing is refused, not shown wrong.
        std::string bytes = w.Bytes();
        // The checksum covers everything from the leading magic to the last page's text.
        uint64_t sum = Checksum(bytes);
        Writer tail;
        tail.U32(static_cast<uint32_t>(sum));
        tail.U32(static_cast<uint32_t>(sum >> 32));
        tail.Raw(kMagic, 8);
        // The tail is 16 bytes: 8 of checksum, then the 8-byte magic.
        return bytes + tail.Bytes();
    }

    // Fills store as it reads, so on a throw the store holds a partial report. LoadPageStore
    // therefore decodes into a fresh store, which must start empty because fonts and pages are
    // appended.
    static void Decode(std::string_view bytes, TRptPageStore& store) {
        // 12 bytes is the magic plus the version. Only 7 bytes are compared here; the last magic
        // byte is judged together with the version below.
        if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 7) != 0)
            throw ERptFileError(Ansi("O arquivo não é um relatório salvo por este programa."));
        Reader r(bytes);
        // Skips the magic that was just checked.
        r.Take(8);
        uint32_t version = r.U32();
        if (version != kVersion || bytes[7] != kMagic[7])
            throw ERptFileError(Ansi("O arquivo do relatório é de uma versão que este programa não conhece."));
        store.PaperWidth = r.I32();
        store.PaperLength = r.I32();
        uint8_t orientation = r.U8();
        // Only 0 and 1 are accepted, so the enum never receives another value.
        if (orientation > 1) throw ERptFileError(Ansi("O arquivo do relatório está corrompido."));
        store.Orientation = static_cast<TRptOrientation>(orientation);
        store.PaperSizeCode = r.I32();
        store.Title = r.Str();
        store.Copies = r.I32();
        store.FirstPage = r.I32();
        store.LastPage = r.I32();
        // Fonts come before pages, so the font check on text operations below can test against the
        // complete table.
        uint32_t fonts = r.Count();
        for (uint32_t i = 0; i < fonts; ++i) {
            TRptFont f;
            f.Name = r.Str();
            f.Size = r.F64();
            f.Style = r.U8();
            f.Color = r.U32();
            store.fonts_.push_back(std::move(f));
        }
        uint32_t pages = r.Count();
        for (uint32_t p = 0; p < pages; ++p) {
            auto page = std::make_unique<TRptStoredPage>();
            uint32_t ops = r.Count();
            for (uint32_t i = 0; i < ops; ++i) {
                TRptDrawOp op;
                uint8_t kind = r.U8(), align = r.U8(), pen = r.U8(), brush = r.U8();
                // Each byte is checked against its enum's range before the cast: kind up to
                // RoundRect, align 0–2, pen 0–4, brush 0–1.
                if (kind > uint8_t(TRptOpKind::RoundRect) || align > 2 || pen > 4 || brush > 1)
                    throw ERptFileError(Ansi("O arquivo do relatório está corrompido."));
                op.Kind = static_cast<TRptOpKind>(kind);
                op.Align = static_cast<TRptTextAlign>(align);
                op.PenStyle = static_cast<TRptPenStyle>(pen);
                op.BrushStyle = static_cast<TRptBrushStyle>(brush);
                uint32_t font = r.U32();
                // Only text operations need a real font; other kinds may carry any value here.
                if (op.Kind == TRptOpKind::Text && font >= store.fonts_.size())
                    throw ERptFileError(Ansi("O arquivo do relatório está corrompido."));
                op.Font = static_cast<uint16_t>(font);
                op.PenWidth = static_cast<int16_t>(r.I32());
                op.X = r.I32();
                op.Y = r.I32();
                op.W = r.I32();
                op.H = r.I32();
                op.Color = r.U32();
                op.PenColor = r.U32();
                op.Round = r.I32();
                op.TextOffset = r.U32();
                op.TextLength = r.U32();
                page->ops_.push_back(op);
            }
            // A page's text follows its operations, so offsets are checked only once it has been
            // read.
            page->text_ = r.Str();
            // Tests offset against the size first, then length against what is left, so no sum can
            // wrap. For example, offset 5 and length 3 with 7 bytes of text gives 3 > 2, and the
            // file is refused.
            for (const TRptDrawOp& op : page->ops_)
                if (op.Kind == TRptOpKind::Text &&
                    (op.TextOffset > page->text_.size() || op.TextLength > page->text_.size() - op.TextOffset))
                    throw ERptFileError(Ansi("O arquivo do relatório está corrompido."));
            store.pages_.push_back(std::move(page));
        }
        // Bytes consumed so far, which is where the checksum starts: in a 1000-byte file with 16
        // bytes left, body is 984.
        size_t body = bytes.size() - r.Remaining();
        uint64_t lo = r.U32(), hi = r.U32();
        // The closing magic must be present, nothing may follow it, and the checksum must match
        // the body.
        if (r.Take(8) != std::string_view(kMagic, 8) || !r.AtEnd() ||
            (lo | (hi << 32)) != Checksum(bytes.substr(0, body)))
            throw ERptFileError(Ansi("O arquivo do relatório está corrompido."));
    }
};

// The whole file is built in memory before the target is touched, then written with a single
// fwrite.
void SavePageStore(const TRptPageStore& store, const std::string& path) {
    std::string bytes = TRptPageStoreFile::Encode(store);
    // Write beside the target and rename, so a failed save never leaves a
    // half-written file where a good one was; the temporary name is made
    // afresh and exclusively, and a link at the target is never followed.
    TReplacingFile target(path);
    std::FILE* out = target.Open() ? target.Stream() : nullptr;
    // A failed open, a short write and a failed commit all give the same error, naming the path.
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || !target.Commit())
        throw ERptFileError(Ansi("Não foi possível gravar o arquivo ") + path);
}

// Reads the whole file into memory; store is replaced only after the decode succeeds.
void LoadPageStore(TRptPageStore& store, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ERptFileError(Ansi("Não foi possível abrir o arquivo ") + path);
    std::ostringstream buffer;
    // An empty file yields an empty string here, which Decode refuses as not being a saved report.
    buffer << in.rdbuf();
    TRptPageStore loaded;
    // The temporary string lives until Decode returns. Decode copies every kept string out of it,
    // so loaded does not refer to it afterwards.
    TRptPageStoreFile::Decode(buffer.str(), loaded);
    store.Assign(std::move(loaded));
}

}  // namespace nota
