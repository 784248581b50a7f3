// Printer control codes of the character models, and the conversions applied
// to texts on their way to a printer: code lists to bytes, accents for the
// printer's code page, box-drawing letters to line characters.
#pragma once

#include <string>
#include <string_view>

#include "textprint/types.h"

namespace nota {

using ByteString = std::string;  // bytes for a printer, not text

// The fourteen codes of a model plus the derived default-style code.
struct TControlCodes {
    ByteString lineSpacing, formFeed, pageLength;
    ByteString bold, italic, underline;
    ByteString expanded, cpi10, cpi12, cpi17, cpi20;
    ByteString reset, initialise;
    ByteString defaultStyle;
};

// The code set of `model` for a page of `lines` lines. `previousExpanded` is
// what the expanded code held before: the HP model defines none for a 5 cpi
// default and keeps the old value.
//
// A page length the printer command cannot state (ESC C takes 1 to 127 lines)
// is left out, so the printer keeps its own form length and the form feeds
// end the pages: a byte that wrapped round would cut a long receipt short.
TControlCodes BuildControlCodes(TModelo model, int lines, TLinha spacing, TSize defaultSize, TStyle defaultStyles,
                                const TCustom& custom, const ByteString& previousExpanded);

// "27 64" -> ESC @. Tokens that are not numbers (the empty token between two
// spaces too) are skipped; each number gives its low eight bits.
ByteString ConverterCodigosTexto(std::string_view text);

// Strips accents: "á" -> "a", "Ç" -> "C", "½" -> " ".
AnsiString StripAccents(std::string_view text);

// Windows-1252 to the DOS code page of Brazilian character printers (850),
// one byte for one byte; characters that page lacks get a look-alike or "?".
AnsiString AnsiToPrinterCodePage(std::string_view text);
// The code page table itself, for the tests that check it against iconv.
unsigned char PrinterCodePageByte(unsigned char cp1252);
constexpr const char* kPrinterCodePageName = "CP850";

// Box-drawing letters ("=", "I", "A", "-", "i", "a", ...) to the line
// characters of code page 437; other characters stay.
AnsiString BoxLettersToLineChars(std::string_view text);

}  // namespace nota
