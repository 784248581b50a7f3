/*
 * Maps each TMimeChar to the names mail headers and iconv use for it, and maps header names back
 * to a set. Everything rests on kRows, whose index equals the enum value, so RowOf finds a set's
 * row without searching while FindCharset scans the rows in order and tests each word of their
 * name lists. Kamenicky and the IMAP UTF-7 have no name list and are handled by their special
 * names in both directions. An unknown name gives ISO-8859-1 in CharsetFromName, and false in
 * FindCharset, which then leaves its output untouched.
 */
#include "mail/mime/charset.h"

#include <array>

#include "core/text.h"

namespace nota {
namespace {

// One row per set, in the order of TMimeChar. `names` is a blank-separated
// list whose first word is what headers carry; `iconv` is the converter name
// when iconv knows the set under another name (empty: the first name).
// Two sets have no row of names: Kamenicky, which headers spell "CP-895",
// and the IMAP flavour of UTF-7, spelled "mUTF-7".
struct CharsetRow {
    // Must equal the row's index in kRows; RowsInEnumOrder checks this at compile time.
    TMimeChar set;
    // Upper case throughout, because FindCharset compares against an upper-cased name; nullptr for
    // a set found only by its special name.
    const char* names;
    // nullptr makes IconvCharsetName return an empty name; an empty string means the first word of
    // `names`.
    const char* iconv;
};

// Adding a set means adding its enumerator and a row at the same position; the static_asserts
// below fail otherwise.
constexpr CharsetRow kRows[] = {
    {TMimeChar::ISO_8859_1, "ISO-8859-1 ISO8859-1 ISO_8859-1 CP819 IBM819 LATIN1 L1", ""},
    {TMimeChar::ISO_8859_2, "ISO-8859-2 ISO8859-2 ISO_8859-2 LATIN2 L2", ""},
    {TMimeChar::ISO_8859_3, "ISO-8859-3 ISO8859-3 ISO_8859-3 LATIN3 L3", ""},
    {TMimeChar::ISO_8859_4, "ISO-8859-4 ISO8859-4 ISO_8859-4 LATIN4 L4", ""},
    {TMimeChar::ISO_8859_5, "ISO-8859-5 ISO8859-5 ISO_8859-5 CYRILLIC", ""},
    {TMimeChar::ISO_8859_6, "ISO-8859-6 ISO8859-6 ISO_8859-6 ARABIC ASMO-708 ECMA-114", ""},
    {TMimeChar::ISO_8859_7, "ISO-8859-7 ISO8859-7 ISO_8859-7 GREEK GREEK8 ECMA-118", ""},
    {TMimeChar::ISO_8859_8, "ISO-8859-8 ISO8859-8 ISO_8859-8 HEBREW", ""},
    {TMimeChar::ISO_8859_9, "ISO-8859-9 ISO8859-9 ISO_8859-9 LATIN5 L5", ""},
    {TMimeChar::ISO_8859_10, "ISO-8859-10 ISO8859-10 ISO_8859-10 LATIN6 L6", ""},
    {TMimeChar::ISO_8859_13, "ISO-8859-13 ISO8859-13 ISO_8859-13 LATIN7 L7", ""},
    {TMimeChar::ISO_8859_14, "ISO-8859-14 ISO8859-14 ISO_8859-14 LATIN8 L8", ""},
    {TMimeChar::ISO_8859_15, "ISO-8859-15 ISO8859-15 ISO_8859-15 LATIN-9 LATIN9", ""},
    {TMimeChar::CP1250, "WINDOWS-1250 CP1250 MS-EE WINDOWS1250", ""},
    {TMimeChar::CP1251, "WINDOWS-1251 CP1251 MS-CYRL WINDOWS1251", ""},
    {TMimeChar::CP1252, "WINDOWS-1252 CP1252 MS-ANSI WINDOWS1252 MSANSI", ""},
    {TMimeChar::CP1253, "WINDOWS-1253 CP1253 MS-GREEK WINDOWS1253", ""},
    {TMimeChar::CP1254, "WINDOWS-1254 CP1254 MS-TURK WINDOWS1254", ""},
    {TMimeChar::CP1255, "WINDOWS-1255 CP1255 MS-HEBR WINDOWS1255", ""},
    {TMimeChar::CP1256, "WINDOWS-1256 CP1256 MS-ARAB WINDOWS1256", ""},
    {TMimeChar::CP1257, "WINDOWS-1257 CP1257 WINBALTRIM WINDOWS1257", ""},
    {TMimeChar::CP1258, "WINDOWS-1258 CP1258 WINDOWS1258", ""},
    {TMimeChar::KOI8_R, "KOI8-R KOI8R CSKOI8R", ""},
    {TMimeChar::CP895, nullptr, nullptr},
    {TMimeChar::CP852, "IBM852 CP852 852 CSPCP852", "CP852"},
    {TMimeChar::UCS_2, "ISO-10646-UCS-2 UCS-2 UCS2 CSUNICODE", "UCS-2BE"},
    {TMimeChar::UCS_4, "ISO-10646-UCS-4 UCS-4 UCS4 CSUCS4", "UCS-4BE"},
    {TMimeChar::UTF_8, "UTF-8 UTF8", ""},
    {TMimeChar::UTF_7, "UTF-7 UTF7 CSUNICODE11UTF7", ""},
    {TMimeChar::CP437, "IBM437 CP437 437 CSPC8CODEPAGE437", "CP437"},
    {TMimeChar::CP850, "IBM850 CP850 850 CSPC850MULTILINGUAL", "CP850"},
    {TMimeChar::CP862, "IBM862 CP862 862 CSPC862LATINHEBREW", "CP862"},
    {TMimeChar::CP866, "IBM866 CP866 866 CSIBM866", "CP866"},
    {TMimeChar::ISO_8859_16, "ISO-8859-16 ISO8859-16 ISO_8859-16 LATIN10 L10", ""},
    {TMimeChar::ISO_8859_11, "ISO-8859-11 ISO8859-11 ISO_8859-11", ""},
    {TMimeChar::KOI8_U, "KOI8-U KOI8U", ""},
    {TMimeChar::KOI8_RU, "KOI8-RU", ""},
    {TMimeChar::KOI8_T, "KOI8-T", ""},
    {TMimeChar::CP737, "IBM737 CP737 737", "CP737"},
    {TMimeChar::CP775, "IBM775 CP775 775 CSPC775BALTIC", "CP775"},
    {TMimeChar::CP855, "IBM855 CP855 855 CSIBM855", "CP855"},
    {TMimeChar::CP856, "IBM856 CP856 856", "CP856"},
    {TMimeChar::CP857, "IBM857 CP857 857 CSIBM857", "CP857"},
    {TMimeChar::CP858, "IBM858 CP858 858", "CP858"},
    {TMimeChar::CP860, "IBM860 CP860 860 CSIBM860", "CP860"},
    {TMimeChar::CP861, "IBM861 CP861 861 CP-IS", "CP861"},
    {TMimeChar::CP863, "IBM863 CP863 863 CSIBM863", "CP863"},
    {TMimeChar::CP864, "IBM864 CP864 864 CSIBM864", "CP864"},
    {TMimeChar::CP865, "IBM865 CP865 865 CSIBM865", "CP865"},
    {TMimeChar::CP869, "IBM869 CP869 869 CP-GR", "CP869"},
    {TMimeChar::CP874, "WINDOWS-874 CP874 WINDOWS874", "WINDOWS-874"},
    {TMimeChar::CP1046, "IBM1046 CP1046", ""},
    {TMimeChar::CP1124, "IBM1124 CP1124", ""},
    {TMimeChar::CP1129, "IBM1129 CP1129", ""},
    {TMimeChar::CP1133, "IBM1133 CP1133", ""},
    {TMimeChar::CP1161, "IBM1161 CP1161", ""},
    {TMimeChar::CP1162, "IBM1162 CP1162", ""},
    {TMimeChar::CP1163, "IBM1163 CP1163", ""},
    {TMimeChar::CP921, "IBM921 CP921", ""},
    {TMimeChar::CP922, "IBM922 CP922", ""},
    {TMimeChar::MAC, "MACINTOSH MAC CSMACINTOSH", ""},
    {TMimeChar::MAC_CE, "MAC-CENTRALEUROPE MACCE", ""},
    {TMimeChar::MAC_CYRILLIC, "MAC-CYRILLIC MACCYRILLIC", ""},
    {TMimeChar::MAC_UKRAINIAN, "MAC-UK MACUK MACUKRAINIAN", ""},
    {TMimeChar::MAC_ICELAND, "MAC-IS MACIS MACICELAND", "MAC-IS"},
    {TMimeChar::MAC_SAMI, "MAC-SAMI", ""},
    {TMimeChar::HP_ROMAN8, "HP-ROMAN8 ROMAN8 R8", ""},
    {TMimeChar::HP_ROMAN9, "HP-ROMAN9 ROMAN9 R9", ""},
    {TMimeChar::DEC_MCS, "DEC-MCS DECMCS DEC", ""},
    {TMimeChar::ARMSCII_8, "ARMSCII-8 ARMSCII8", ""},
    {TMimeChar::GEORGIAN_ACADEMY, "GEORGIAN-ACADEMY", ""},
    {TMimeChar::GEORGIAN_PS, "GEORGIAN-PS", ""},
    {TMimeChar::PT154, "PT154 PTCP154 CP154", "PT154"},
    {TMimeChar::RK1048, "RK1048 KZ-1048 STRK1048-2002", ""},
    {TMimeChar::TIS_620, "TIS-620 TIS620", ""},
    {TMimeChar::MIK, "MIK", ""},
    {TMimeChar::WIN_SAMI_2, "WIN-SAMI-2 WS2", ""},
    {TMimeChar::ISO_8859_9E, "ISO-8859-9E ISO8859-9E", ""},
    {TMimeChar::CP770, "CP770", ""},
    {TMimeChar::CP771, "CP771", ""},
    {TMimeChar::CP772, "CP772", ""},
    {TMimeChar::CP773, "CP773", ""},
    {TMimeChar::CP774, "CP774", ""},
    {TMimeChar::UTF_7mod, nullptr, "UTF-7-IMAP"},
    {TMimeChar::UCS_2LE, "UCS-2LE UNICODELITTLE", ""},
    {TMimeChar::UCS_4LE, "UCS-4LE", ""},
    {TMimeChar::SHIFT_JIS, "SHIFT_JIS SHIFT-JIS SJIS MS_KANJI CSSHIFTJIS", ""},
    {TMimeChar::CP932, "WINDOWS-31J CP932 MS932", ""},
    {TMimeChar::EUC_JP, "EUC-JP EUCJP UJIS", ""},
    {TMimeChar::ISO_2022_JP, "ISO-2022-JP CSISO2022JP", ""},
    {TMimeChar::ISO_2022_JP2, "ISO-2022-JP-2 CSISO2022JP2", ""},
    {TMimeChar::ISO_2022_JP3, "ISO-2022-JP-3", ""},
    {TMimeChar::EUC_JISX0213, "EUC-JISX0213", ""},
    {TMimeChar::SHIFT_JISX0213, "SHIFT_JISX0213", ""},
    {TMimeChar::GB2312, "GB2312 EUC-CN EUCCN CSGB2312", ""},
    {TMimeChar::CP936, "GBK CP936 MS936 WINDOWS-936", ""},
    {TMimeChar::GB18030, "GB18030", ""},
    {TMimeChar::ISO_2022_CN, "ISO-2022-CN CSISO2022CN", ""},
    {TMimeChar::ISO_2022_CN_EXT, "ISO-2022-CN-EXT", ""},
    {TMimeChar::EUC_TW, "EUC-TW EUCTW", ""},
    {TMimeChar::BIG5, "BIG5 BIG-5 CN-BIG5 CSBIG5", ""},
    {TMimeChar::CP950, "CP950", ""},
    {TMimeChar::BIG5_HKSCS, "BIG5-HKSCS BIG5HKSCS", ""},
    {TMimeChar::EUC_KR, "EUC-KR EUCKR CSEUCKR", ""},
    {TMimeChar::CP949, "CP949 UHC", ""},
    {TMimeChar::ISO_2022_KR, "ISO-2022-KR CSISO2022KR", ""},
    {TMimeChar::JOHAB, "JOHAB CP1361", ""},
    {TMimeChar::CP1125, "CP1125 RUSCII", ""},
};

// Together with the check below this makes kRows[i].set == i for every i, which RowOf relies on.
static_assert(std::size(kRows) == kMimeCharCount, "one row per character set");
// Evaluated at compile time by the static_assert below; it returns false at the first row out of
// place.
constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<size_t>(kRows[i].set) != i) return false;
    return true;
}
static_assert(RowsInEnumOrder(), "rows follow the order of TMimeChar");

// Indexes directly by the enum value; a value past the end of the table gives nullptr instead of a
// row.
const CharsetRow* RowOf(TMimeChar set) {
    const auto i = static_cast<size_t>(set);
    return i < std::size(kRows) ? &kRows[i] : nullptr;
}

// With no blank the whole list is returned, so a one-word list like "MIK" gives "MIK".
std::string_view FirstWord(std::string_view list) { return list.substr(0, list.find(' ')); }

// A name matches a list when it is the list itself or any one of its words.
bool Matches(std::string_view list, std::string_view name) {
    // Lets a caller pass a full list as the name, and settles a one-word list without entering the
    // loop.
    if (name == list) return true;
    size_t start = 0;
    // The `<=` is needed so the last word, which ends at list.size(), is still tested. For "UTF-8
    // UTF8" (size 10) the words are 0..5 and 6..10, then start becomes 11 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string_view::npos) end = list.size();
        if (list.substr(start, end - start) == name) return true;
        // Skips the blank; two blanks in a row would give an empty word, which never matches
        // because FindCharset rejects an empty name.
        start = end + 1;
    }
    return false;
}

}  // namespace

// Kamenicky and mUTF-7 are answered before RowOf because their rows carry no names; any other set
// without a row falls back to the ISO-8859-1 name.
std::string CharsetName(TMimeChar set) {
    if (set == TMimeChar::CP895) return "CP-895";
    if (set == TMimeChar::UTF_7mod) return "mUTF-7";
    const CharsetRow* row = RowOf(set);
    if (row == nullptr || row->names == nullptr) return "ISO-8859-1";
    return std::string(FirstWord(row->names));
}

// The name passes through Trim and UpperCase before the comparison, so " utf-8 " finds UTF_8. Rows
// are scanned in enum order, so a word present in two lists would resolve to the earlier set.
// `set` is written only on success.
bool FindCharset(std::string_view name, TMimeChar& set) {
    const std::string wanted = UpperCase(Trim(name));
    if (wanted.empty()) return false;
    // The two sets without a row still answer to the names headers give them.
    if (wanted == "CP-895") {
        set = TMimeChar::CP895;
        return true;
    }
    // Upper-casing turns the header spelling "mUTF-7" into this form.
    if (wanted == "MUTF-7") {
        set = TMimeChar::UTF_7mod;
        return true;
    }
    // A linear scan over every row and every word; the nullptr check skips the two rows without
    // names.
    for (const CharsetRow& row : kRows) {
        if (row.names != nullptr && Matches(row.names, wanted)) {
            set = row.set;
            return true;
        }
    }
    return false;
}

// Never fails: an empty or unknown name gives ISO-8859-1, the same default CharsetName uses.
TMimeChar CharsetFromName(std::string_view name) {
    TMimeChar set = TMimeChar::ISO_8859_1;
    return FindCharset(name, set) ? set : TMimeChar::ISO_8859_1;
}

// A fixed answer; the operating system's locale is not consulted.
TMimeChar SystemCharset() { return TMimeChar::CP1252; }

// Gives the explicit iconv entry when there is one, else the header name. Kamenicky has a nullptr
// entry and gets an empty string; mUTF-7 has no header names but an explicit "UTF-7-IMAP", so
// FirstWord is never reached with nullptr names.
std::string IconvCharsetName(TMimeChar set) {
    const CharsetRow* row = RowOf(set);
    if (row == nullptr || row->iconv == nullptr) return {};
    if (*row->iconv != '\0') return row->iconv;
    return std::string(FirstWord(row->names));
}

}  // namespace nota
