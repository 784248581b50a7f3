// Reader for INI files with the Windows private-profile lookup rules: section
// and key names match without regard to case, values lose their surrounding
// blanks and one pair of outer double quotes, and at most 2047 characters of
// a value are seen. The file is read once; nothing is ever written.
//
// The file may hold passwords: the bytes read are wiped once parsed, and the
// values when the reader goes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nota {

class TIniFile {
public:
    // A missing or unreadable file behaves as an empty one; ReadError
    // tells the two apart.
    explicit TIniFile(const std::string& path);
    static TIniFile FromText(std::string_view text);
    ~TIniFile();
    TIniFile(TIniFile&&) = default;
    TIniFile& operator=(TIniFile&&) = default;

    bool Exists() const { return exists_; }
    // The errno of a file that exists but could not be read (EACCES, EISDIR,
    // EIO...); 0 when it was read or does not exist.
    int ReadError() const { return readError_; }
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;

    static constexpr size_t kMaxValueLength = 2047;

private:
    TIniFile() = default;
    void Parse(std::string_view text);
    const std::string* Find(std::string_view section, std::string_view key) const;

    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<Section> sections_;
    bool exists_ = false;
    int readError_ = 0;
};

}  // namespace nota
