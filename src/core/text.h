// Windows-1252 text. Inside the engines text is a std::string of CP1252 bytes
// (AnsiString); it becomes UTF-8 or UTF-16 only at the edges (UI, files shown
// to people, tests written in UTF-8 source).
#pragma once

#include <string>
#include <string_view>

namespace nota {

using AnsiString = std::string;

// The Unicode code point of one CP1252 byte. The five bytes the code page
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to U+FFFD.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The CP1252 byte of a code point, or -1 when the code page has none.
int CodePointToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view ansi);
// The UTF-8 bytes of one code point, appended to `out`.
void AppendUtf8(std::string& out, char32_t cp);
std::u16string Cp1252ToUtf16(std::string_view ansi);

// Characters CP1252 cannot hold become `replacement`. Malformed UTF-8 bytes
// count as one unmappable character each.
AnsiString Utf8ToCp1252(std::string_view utf8, char replacement = '?');
AnsiString Utf16ToCp1252(std::u16string_view utf16, char replacement = '?');

// Portuguese literals in this UTF-8 source become CP1252 through this one helper.
inline AnsiString Ansi(std::string_view utf8) { return Utf8ToCp1252(utf8); }

// Letter case as the Windows ANSI functions do it for CP1252: a-z, the accented
// letters of the Latin-1 range (not ß, not ÷), š, œ, ž and ÿ.
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
// ASCII-only case folding, for identifiers and protocol keywords.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);      // ASCII case-insensitive
bool AnsiSameText(std::string_view a, std::string_view b);  // CP1252 case-insensitive
// <0, 0, >0 comparing the CP1252 upper-cased texts byte by byte.
int AnsiCompareText(std::string_view a, std::string_view b);

// Trim drops leading and trailing blanks and control characters (bytes <= 0x20).
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// The single-quote quoting rule: the text enclosed in single quotes with every
// single quote inside it doubled.
AnsiString QuotedStr(std::string_view s);

}  // namespace nota
