#include "core/ini.h"

#include <fstream>
#include <sstream>

#include "core/text.h"

namespace nota {

TIniFile::TIniFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::ostringstream ss;
    ss << in.rdbuf();
    exists_ = true;
    std::string text = ss.str();
    // A file saved as UTF-8 with a byte-order mark is read as such and
    // brought to the code page the rest of the system uses.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text = Utf8ToCp1252(text.substr(3));
    Parse(text);
}

TIniFile TIniFile::FromText(std::string_view text) {
    TIniFile ini;
    ini.exists_ = true;
    ini.Parse(text);
    return ini;
}

void TIniFile::Parse(std::string_view text) {
    Section* current = nullptr;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string line = Trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = nullptr;
            // A repeated section adds to the first one of that name.
            for (auto& s : sections_)
                if (SameText(s.name, name)) current = &s;
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
        current->entries.emplace_back(std::move(key), std::move(value));
    }
}

const std::string* TIniFile::Find(std::string_view section, std::string_view key) const {
    for (const auto& s : sections_) {
        if (!SameText(s.name, section)) continue;
        // The first of repeated keys wins, as the private-profile lookup does.
        for (const auto& [k, v] : s.entries)
            if (SameText(k, key)) return &v;
        return nullptr;
    }
    return nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* v = Find(section, key);
    return v ? *v : std::string(def);
}

}  // namespace nota
