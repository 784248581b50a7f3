// Numbers to text and back, in the user's locale: the general number format,
// number masks ("#,##0.00"), and the text-to-number conversions with their
// error messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/locale.h"

namespace nota {

// Up to 15 significant digits, the locale's decimal separator, no grouping,
// no trailing zeros: 1.5 -> "1,5" (pt_BR), 3.0 -> "3".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& fs);

// Number masks with up to three sections (positive;negative;zero), "0" and "#"
// digit placeholders, the first "." as the decimal point, "," for grouping,
// quoted text. Rounds half away from zero. An empty mask is FloatToStr.
std::string FormatFloat(std::string_view mask, double value);
std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& fs);
// The value in the locale's money format: grouped, CurrencyDecimals
// decimals, the symbol placed as CurrencyFormat says, "-" in front when
// negative ("R$ 1.234,50", "-R$ 2,00").
std::string FormatMoney(double value);
std::string FormatMoney(double value, const TFormatSettings& fs);

// Decimal text with the locale's separator, optional sign and exponent,
// surrounding blanks allowed. Raises EConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& out);
bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs);

// 32-bit integers: optional sign, decimal digits, or hexadecimal after "$",
// "0x" or "0X". Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& out);
int32_t StrToIntDef(std::string_view text, int32_t def);
bool TryStrToInt64(std::string_view text, int64_t& out);
int64_t StrToInt64(std::string_view text);

std::string IntToStr(int64_t value);

}  // namespace nota
