/*
 * Compares Windows-1252 text through a table, built once, that gives each byte a primary weight,
 * an accent class and an upper-case flag. CollateText checks primary weights over the common
 * length, then the lengths, then accents, then either case flags and raw bytes or upper-cased
 * bytes. A difference at a higher level anywhere in the text therefore outranks any lower-level
 * difference. ComparePrimaryPrefix uses only the primary weights, for prefix matching over sorted
 * text.
 */
#include "db/dataset/string_collation.h"

#include <array>
#include <cstdint>

#include "core/text.h"

namespace nota {
namespace {

// Accent classes of the second level; 0 is "no accent".
enum Accent : uint8_t {
    kNone,
    kAcute,
    kGrave,
    kCircumflex,
    kDiaeresis,
    kTilde,
    kRing,
    kCedilla,
    kCaron,
    kStroke,
    kLigature,
    kOther
};

// The arrays are indexed by byte, filled once by MakeWeights and shared read-only through Table().
struct Weights {
    std::array<uint16_t, 256> primary{};
    std::array<uint8_t, 256> accent{};
    std::array<uint8_t, 256> upper{};  // 1 for an upper-case letter
};

// Signs and blanks first (in byte order), then digits, then letters.
constexpr uint16_t kDigitBase = 0x200;
// Weights below kDigitBase come from the byte value plus one, at most 256. So every sign and blank
// sorts before the digits at kDigitBase, and the digits sort before the letters at kLetterBase and
// above.
constexpr uint16_t kLetterBase = 0x300;

void Letter(Weights& w, unsigned char c, char base, Accent accent) {
    // A letter's primary weight depends only on its base letter, so accented forms and both cases
    // share one weight with the plain letter.
    w.primary[c] = static_cast<uint16_t>(kLetterBase + (base - 'A'));
    w.accent[c] = accent;
    // A byte counts as upper case exactly when AnsiUpperChar maps it to itself.
    w.upper[c] = AnsiUpperChar(c) == c ? 1 : 0;
}

// The upper- and lower-case CP1252 bytes of one accented letter.
void Pair(Weights& w, unsigned char upper, char base, Accent accent) {
    Letter(w, upper, base, accent);
    // This relies on the lower-case byte sitting 0x20 above the upper-case one, as with the ASCII
    // letters.
    Letter(w, static_cast<unsigned char>(upper + 0x20), base, accent);
}

Weights MakeWeights() {
    Weights w;
    // Every byte first gets its own value plus one, so unlisted bytes keep byte order among
    // themselves and none has weight 0.
    for (int c = 0; c < 256; ++c) w.primary[c] = static_cast<uint16_t>(c + 1);
    for (char d = '0'; d <= '9'; ++d) w.primary[static_cast<unsigned char>(d)] = kDigitBase + (d - '0');
    for (char l = 'A'; l <= 'Z'; ++l) {
        Letter(w, static_cast<unsigned char>(l), l, kNone);
        Letter(w, static_cast<unsigned char>(l + 0x20), l, kNone);
    }
    const Accent vowels[] = {kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing};
    for (int i = 0; i < 6; ++i) Pair(w, static_cast<unsigned char>(0xC0 + i), 'A', vowels[i]);               // À..Å
    Pair(w, 0xC6, 'A', kLigature);                                                                           // Æ
    Pair(w, 0xC7, 'C', kCedilla);                                                                            // Ç
    // Only four forms are filled here. Index 3 takes vowels[4], the diaeresis class, and so skips
    // the tilde class.
    for (int i = 0; i < 4; ++i) Pair(w, static_cast<unsigned char>(0xC8 + i), 'E', vowels[i == 3 ? 4 : i]);  // È..Ë
    for (int i = 0; i < 4; ++i) Pair(w, static_cast<unsigned char>(0xCC + i), 'I', vowels[i == 3 ? 4 : i]);  // Ì..Ï
    Pair(w, 0xD0, 'D', kStroke);                                                                             // Ð
    Pair(w, 0xD1, 'N', kTilde);                                                                              // Ñ
    for (int i = 0; i < 5; ++i) Pair(w, static_cast<unsigned char>(0xD2 + i), 'O', vowels[i]);               // Ò..Ö
    Pair(w, 0xD8, 'O', kStroke);                                                                             // Ø
    for (int i = 0; i < 4; ++i) Pair(w, static_cast<unsigned char>(0xD9 + i), 'U', vowels[i == 3 ? 4 : i]);  // Ù..Ü
    Pair(w, 0xDD, 'Y', kAcute);                                                                              // Ý
    Pair(w, 0xDE, 'T', kOther);                                                                              // Þ
    Letter(w, 0xDF, 'S', kOther);  // ß has no upper case in the code page
    Letter(w, 0x8A, 'S', kCaron);  // Š
    Letter(w, 0x9A, 'S', kCaron);
    Letter(w, 0x8C, 'O', kLigature);  // Œ
    Letter(w, 0x9C, 'O', kLigature);
    Letter(w, 0x8E, 'Z', kCaron);  // Ž
    Letter(w, 0x9E, 'Z', kCaron);
    Letter(w, 0x9F, 'Y', kDiaeresis);  // Ÿ
    Letter(w, 0xFF, 'Y', kDiaeresis);
    Letter(w, 0x83, 'F', kOther);  // ƒ
    return w;
}

const Weights& Table() {
    // A function-local static is initialized once on first use, and since C++11 that
    // initialization is thread-safe.
    static const Weights weights = MakeWeights();
    return weights;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int CollateText(std::string_view a, std::string_view b, bool caseInsensitive) {
    const Weights& w = Table();
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    // Only the common length is walked at the first level. For example, "a" against "Ab" matches
    // on primary weight, and the shorter text then gives -1 before accents or case are looked at.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The uint16_t weights promote to int, so the subtraction cannot wrap.
        if (w.primary[pa[i]] != w.primary[pb[i]]) return Sign(w.primary[pa[i]] - w.primary[pb[i]]);
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Same letters in the same places: the accents, then the case decide.
    for (size_t i = 0; i < n; ++i) {
        // Accent classes are compared left to right only once all primary weights and lengths
        // agree. The unaccented class 0 sorts before any accented one at the first position where
        // the classes differ.
        if (w.accent[pa[i]] != w.accent[pb[i]]) return Sign(w.accent[pa[i]] - w.accent[pb[i]]);
    }
    if (!caseInsensitive) {
        for (size_t i = 0; i < n; ++i) {
            // An upper flag of 1 sorts after 0, so lower case comes first: "a" < "A".
            if (w.upper[pa[i]] != w.upper[pb[i]]) return Sign(w.upper[pa[i]] - w.upper[pb[i]]);
        }
        for (size_t i = 0; i < n; ++i) {
            // The last tie-break is on raw bytes, so 0 comes back only for identical texts, even
            // when different bytes share all three levels.
            if (pa[i] != pb[i]) return Sign(pa[i] - pb[i]);
        }
        return 0;
    }
    // Case-insensitive ties are broken on upper-cased bytes, so 0 means the texts differ at most
    // in case.
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ua = AnsiUpperChar(pa[i]);
        const unsigned char ub = AnsiUpperChar(pb[i]);
        if (ua != ub) return Sign(ua - ub);
    }
    return 0;
}

int ComparePrimaryPrefix(std::string_view text, std::string_view prefix) {
    const Weights& w = Table();
    const auto* pt = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pp = reinterpret_cast<const unsigned char*>(prefix.data());
    const size_t n = text.size() < prefix.size() ? text.size() : prefix.size();
    for (size_t i = 0; i < n; ++i) {
        if (w.primary[pt[i]] != w.primary[pp[i]]) return Sign(w.primary[pt[i]] - w.primary[pp[i]]);
    }
    // A text shorter than the prefix sorts before it. A longer text that matches over the prefix's
    // length gives 0: "Abc" against "ab" gives 0, while "A" against "ab" gives -1.
    return text.size() < prefix.size() ? -1 : 0;
}

}  // namespace nota
