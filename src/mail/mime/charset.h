// The character sets mail text can be held in or sent in, and their names.
// The numbering is part of the mail component's stored settings, so a set
// never changes its position; new sets would go at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nota {

enum class TMimeChar : uint8_t {
    ISO_8859_1 = 0,
    ISO_8859_2,
    ISO_8859_3,
    ISO_8859_4,
    ISO_8859_5,
    ISO_8859_6,
    ISO_8859_7,
    ISO_8859_8,
    ISO_8859_9,
    ISO_8859_10,
    ISO_8859_13,
    ISO_8859_14,
    ISO_8859_15,
    CP1250 = 13,
    CP1251,
    CP1252,
    CP1253,
    CP1254,
    CP1255,
    CP1256,
    CP1257,
    CP1258,
    KOI8_R,
    CP895,
    CP852,
    UCS_2 = 25,
    UCS_4,
    UTF_8,
    UTF_7,
    CP437 = 29,
    CP850,
    CP862,
    CP866,
    ISO_8859_16,
    ISO_8859_11,
    KOI8_U,
    KOI8_RU,
    KOI8_T,
    CP737,
    CP775,
    CP855,
    CP856,
    CP857,
    CP858,
    CP860,
    CP861,
    CP863,
    CP864,
    CP865,
    CP869,
    CP874,
    CP1046,
    CP1124,
    CP1129,
    CP1133,
    CP1161,
    CP1162,
    CP1163,
    CP921,
    CP922,
    MAC,
    MAC_CE,
    MAC_CYRILLIC,
    MAC_UKRAINIAN,
    MAC_ICELAND,
    MAC_SAMI,
    HP_ROMAN8,
    HP_ROMAN9,
    DEC_MCS,
    ARMSCII_8,
    GEORGIAN_ACADEMY,
    GEORGIAN_PS,
    PT154,
    RK1048,
    TIS_620,
    MIK,
    WIN_SAMI_2,
    ISO_8859_9E,
    CP770,
    CP771,
    CP772,
    CP773,
    CP774,
    UTF_7mod = 83,
    UCS_2LE,
    UCS_4LE,
    SHIFT_JIS = 86,
    CP932,
    EUC_JP,
    ISO_2022_JP,
    ISO_2022_JP2,
    ISO_2022_JP3,
    EUC_JISX0213,
    SHIFT_JISX0213,
    GB2312,
    CP936,
    GB18030,
    ISO_2022_CN,
    ISO_2022_CN_EXT,
    EUC_TW,
    BIG5,
    CP950,
    BIG5_HKSCS,
    EUC_KR,
    CP949,
    ISO_2022_KR,
    JOHAB,
    CP1125 = 107,
};

inline constexpr int kMimeCharCount = 108;

// The name written into headers ("UTF-8", "WINDOWS-1252"); "ISO-8859-1" for a
// set the name table does not list.
std::string CharsetName(TMimeChar set);

// Finds the set a header or caller names. The name matches a set when it is
// one of the set's names (case is ignored). Returns false for an unknown name.
bool FindCharset(std::string_view name, TMimeChar& set);
// The same, with ISO_8859_1 for a name nobody knows.
TMimeChar CharsetFromName(std::string_view name);

// The set new headers and parts start with. Text inside this program is
// Windows-1252 whatever the desktop's locale says, so that is the answer.
TMimeChar SystemCharset();

// The name iconv knows the set by, or empty when iconv has no converter for it.
std::string IconvCharsetName(TMimeChar set);

}  // namespace nota
