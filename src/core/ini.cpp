#include "core/ini.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.h"

namespace nota {

namespace {

// Overwrites the bytes in a way the compiler may not drop as a dead store.
void Wipe(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

bool Missing(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace

TIniFile::TIniFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (!Missing(errno)) readError_ = errno;
        return;
    }
    // Read into one buffer of a known size, so that the copy wiped below is
    // the only one.
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 24))
        text.reserve(static_cast<size_t>(st.st_size) + 4096);
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readError_ = errno;  // a folder named Admin.ini gives EISDIR here
            break;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    explicit_bzero(chunk, sizeof chunk);
    ::close(fd);
    if (readError_ != 0) {
        Wipe(text);
        return;
    }
    exists_ = true;
    // A file saved as UTF-8 with a byte-order mark is read as such and
    // brought to the code page the rest of the system uses.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        std::string converted = Utf8ToCp1252(std::string_view(text).substr(3));
        Wipe(text);
        text.swap(converted);
    }
    Parse(text);
    Wipe(text);
}

TIniFile::~TIniFile() {
    for (auto& section : sections_)
        for (auto& [key, value] : section.entries) Wipe(value);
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
        const struct WipeAtEnd {
            std::string& s;
            ~WipeAtEnd() { Wipe(s); }
        } wipeLine{line};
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
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value.pop_back();
            value.erase(0, 1);
        }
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
