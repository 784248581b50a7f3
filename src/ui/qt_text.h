// The one place where engine text (Windows-1252 bytes) meets Qt strings.
#pragma once

#include <QString>
#include <string_view>

#include "core/text.h"

namespace nota {

inline QString ToQString(std::string_view ansi) {
    const std::u16string u = Cp1252ToUtf16(ansi);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

// Characters Windows-1252 cannot hold become "?".
inline AnsiString FromQString(const QString& s) {
    return Utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

}  // namespace nota
