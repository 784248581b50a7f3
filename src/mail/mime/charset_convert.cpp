#include "mail/mime/charset_convert.h"

#include <iconv.h>

#include <cerrno>
#include <optional>

#include "mail/mime/charset_builtin.h"

namespace nota {
namespace {

// One iconv conversion descriptor, closed when it goes out of scope.
class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        if (ok()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Runs the whole input through `cd`. With "//IGNORE" the C library skips what
// it cannot convert but still reports EILSEQ at the end; when it stops on an
// invalid sequence instead, we step over one input unit ourselves so that bad
// input can never stall the loop.
std::string RunIconv(iconv_t cd, std::string_view input, size_t unit) {
    std::string out(input.size() * 4 + 64, '\0');
    size_t produced = 0;
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    bool flushing = false;
    for (;;) {
        char* outPtr = out.data() + produced;
        size_t outLeft = out.size() - produced;
        const size_t r =
            flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft) : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        produced = static_cast<size_t>(outPtr - out.data());
        // A converter that claims more input than it was given has read
        // memory that is not ours: keep nothing of what it made.
        if (inLeft > input.size() || in > input.data() + input.size()) return {};
        // Some C library versions report EILSEQ instead of E2BIG when //IGNORE
        // skipped something and the output then ran full: grow in both cases.
        if (r == static_cast<size_t>(-1) && (err == E2BIG || (err == EILSEQ && outLeft < 32))) {
            out.resize(out.size() * 2);
            continue;
        }
        if (flushing) break;
        if (r == static_cast<size_t>(-1) && err == EILSEQ && inLeft > 0) {
            const size_t skip = inLeft < unit ? inLeft : unit;
            in += skip;
            inLeft -= skip;
            continue;
        }
        // Done, or an incomplete sequence at the very end, which is dropped.
        flushing = true;
    }
    out.resize(produced);
    return out;
}

std::u16string FromUcs2Be(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]));
    return out;
}

std::string ToUcs2Be(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t c : units) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

std::optional<std::u16string> IconvDecode(std::string_view text, TMimeChar set) {
    const std::string name = IconvCharsetName(set);
    if (name.empty()) return std::nullopt;
    // The C library's ISO-2022-CN-EXT decoder, asked to ignore errors, runs
    // past the end of its input on a shift-out byte with no designation
    // before it. Without "//IGNORE" it stops there, and RunIconv steps over
    // the byte itself, which drops it just the same.
    IconvHandle cd(set == TMimeChar::ISO_2022_CN_EXT ? std::string("UCS-2BE") : std::string("UCS-2BE//IGNORE"), name);
    if (!cd.ok()) return std::nullopt;
    return FromUcs2Be(RunIconv(cd.get(), text, 1));
}

std::optional<std::string> IconvEncode(std::u16string_view text, TMimeChar set) {
    const std::string name = IconvCharsetName(set);
    if (name.empty()) return std::nullopt;
    IconvHandle cd(name + "//IGNORE//TRANSLIT", "UCS-2BE");
    if (!cd.ok()) return std::nullopt;
    return RunIconv(cd.get(), ToUcs2Be(text), 2);
}

}  // namespace

std::string TranscodeText(std::string_view text, TMimeChar from, TMimeChar to) {
    if (from == to) return std::string(text);
    std::optional<std::u16string> units = IconvDecode(text, from);
    if (!units) units = BuiltinDecode(text, from);
    std::optional<std::string> out = IconvEncode(*units, to);
    if (!out) out = BuiltinEncode(*units, to);
    return std::move(*out);
}

std::string ByteOrderMark(TMimeChar set) {
    switch (set) {
        case TMimeChar::UCS_2: return "\xFE\xFF";
        case TMimeChar::UCS_4: return std::string("\x00\x00\xFE\xFF", 4);
        case TMimeChar::UTF_8: return "\xEF\xBB\xBF";
        case TMimeChar::UCS_2LE: return "\xFF\xFE";
        case TMimeChar::UCS_4LE: return std::string("\xFF\xFE\x00\x00", 4);
        default: return {};
    }
}

}  // namespace nota
