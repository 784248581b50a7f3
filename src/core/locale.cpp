/*
 * Builds and holds the number, date and currency conventions that the formatting code reads. The
 * shared copy is made once, on the first FormatSettings or SetFormatSettings call, from the system
 * locale unless NOTA_LOCALE starts with pt_BR. SetFormatSettings then overwrites that copy in
 * place. The system path reads the locale's strings through a private locale object and turns its
 * strftime date and time patterns into the program's own format letters.
 */
#include "core/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "core/text.h"

namespace nota {
namespace {

TFormatSettings& Current() {
    static TFormatSettings settings = SystemFormatSettings();
    return settings;
}

}  // namespace

// Turns each strftime directive into format letters, copies other characters, and records in
// separator the last /, ., - or : seen. Example: "%d/%m/%Y" becomes "dd/mm/yyyy" with separator
// '/'. Unknown directives are dropped.
std::string FormatFromStrftime(const char* p, char& separator) {
    std::string out;
    for (; *p; ++p) {
        if (*p != '%') {
            out += *p;
            if (*p == '/' || *p == '.' || *p == '-' || *p == ':') separator = *p;
            continue;
        }
        ++p;
        // The E and O modifiers only choose other numerals or eras, so the letter after them is
        // read as a plain directive.
        if (*p == 'E' || *p == 'O') ++p;
        switch (*p) {
            case 'd':
            case 'e': out += "dd"; break;
            case 'm': out += "mm"; break;
            case 'y': out += "yy"; break;
            case 'Y': out += "yyyy"; break;
            case 'H':
            case 'I':
            case 'k':
            case 'l': out += "hh"; break;
            case 'M': out += "nn"; break;
            case 'S': out += "ss"; break;
            case 'p': out += "AM/PM"; break;
            case 'D':
                out += "mm/dd/yy";
                separator = '/';
                break;
            case 'T':
            case 'X':
                out += "hh:nn:ss";
                separator = ':';
                break;
            case 'r':
                out += "hh:nn:ss AM/PM";
                separator = ':';
                break;
            case 'x':
                out += "dd/mm/yyyy";
                separator = '/';
                break;
            case 'R':
                out += "hh:nn";
                separator = ':';
                break;
            // A lone % at the very end stops here instead of stepping past the terminator.
            case '\0': return out;
            default: break;
        }
    }
    return out;
}

TFormatSettings BrazilianFormatSettings() {
    TFormatSettings s;
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "dd/MM/yyyy";
    s.LongTimeFormat = "hh:nn:ss";
    s.CurrencyString = "R$";
    s.CurrencyFormat = 2;
    s.CurrencyDecimals = 2;
    return s;
}

TFormatSettings SystemFormatSettings() {
    if (const char* forced = std::getenv("NOTA_LOCALE"); forced && std::strncmp(forced, "pt_BR", 5) == 0)
        return BrazilianFormatSettings();

    TFormatSettings s;
    // A private locale object: the process-wide C locale stays "C" so that
    // the protocol layers keep printing numbers with ".".
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return s;
    const char* dec = nl_langinfo_l(RADIXCHAR, loc);
    const char* thou = nl_langinfo_l(THOUSEP, loc);
    if (dec && std::strlen(dec) == 1) s.DecimalSeparator = dec[0];
    // A missing or multi-byte thousands separator becomes the opposite of the decimal one: '.'
    // beside ',' and ',' otherwise.
    if (thou && std::strlen(thou) == 1)
        s.ThousandSeparator = thou[0];
    else
        s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
    // A pattern that yields nothing we know keeps the default rather than
    // leaving dates or times printed as empty text.
    if (const char* d = nl_langinfo_l(D_FMT, loc); d && *d) {
        std::string f = FormatFromStrftime(d, s.DateSeparator);
        // Only a pattern with a date letter replaces the default, though the separator may already
        // have been updated.
        if (f.find_first_of("dDmMyY") != std::string::npos) s.ShortDateFormat = f;
    }
    if (const char* t = nl_langinfo_l(T_FMT, loc); t && *t) {
        std::string f = FormatFromStrftime(t, s.TimeSeparator);
        if (f.find_first_of("hH") != std::string::npos) s.LongTimeFormat = f;
    }
    // The money symbol: glibc marks it "-" when it goes before the value,
    // "+" after it.
    if (const char* c = nl_langinfo_l(CRNCYSTR, loc); c && (*c == '-' || *c == '+') && c[1]) {
        s.CurrencyString = Utf8ToCp1252(c + 1);
        const char* space = nl_langinfo_l(P_SEP_BY_SPACE, loc);
        const bool spaced = space && *space == 1;
        // Example: a symbol before the value with a space gives 2, and one after it without a
        // space gives 1.
        s.CurrencyFormat = (*c == '-' ? 0 : 1) + (spaced ? 2 : 0);
    }
    // Values outside 0..4, such as the value glibc uses for an unspecified count, keep the
    // default.
    if (const char* d = nl_langinfo_l(FRAC_DIGITS, loc); d && *d >= 0 && *d <= 4) s.CurrencyDecimals = *d;
    freelocale(loc);
    return s;
}

const TFormatSettings& FormatSettings() { return Current(); }

// Callers holding the reference from FormatSettings see the new values, since the same object is
// overwritten.
void SetFormatSettings(const TFormatSettings& settings) { Current() = settings; }

}  // namespace nota
