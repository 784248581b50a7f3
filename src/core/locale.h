// The user's locale settings the system formats numbers and dates with.
// Read once from the environment at start-up; tests install a preset.
#pragma once

#include <string>

namespace nota {

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "MM/dd/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    // Money: the symbol, where it stands (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $")
    // and the number of decimals.
    std::string CurrencyString = "$";
    int CurrencyFormat = 0;
    int CurrencyDecimals = 2;
};

// The Brazilian settings: "," decimals, "." thousands, dd/MM/yyyy, hh:nn:ss,
// money as "R$ 1.234,50".
TFormatSettings BrazilianFormatSettings();

// Reads the settings of the locale named by LC_ALL / LC_NUMERIC / LC_TIME /
// LANG. NOTA_LOCALE=pt_BR forces the Brazilian preset whatever is installed.
TFormatSettings SystemFormatSettings();

// Turns a C library date or time pattern ("%d/%m/%Y", "%H:%M:%S", "%r") into
// this system's format letters ("dd/mm/yyyy", "hh:nn:ss", "hh:nn:ss AM/PM"),
// and reports the separator it uses.
std::string FormatFromStrftime(const char* pattern, char& separator);

// The process-wide settings. Set once at start-up (or by a test fixture),
// read everywhere else. Process-wide because the user's locale is one for
// the whole process, and every engine formats numbers and dates with it.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace nota
