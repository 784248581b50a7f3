// The files a mail carries besides its bodies. The list owns its items; each
// item holds its data in memory, so a message can be built again (or copied
// to a background sender) without the file being read twice.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace nota {

class TMailAttachment {
public:
    std::string FileName;     // the path; the message carries only its file-name part
    std::string Description;  // also the content ID when the HTML body refers to it
    std::string Data;         // the bytes sent
    bool Inline = true;       // disposition "inline", else "attachment"

    // Reads the whole file into Data and remembers its path. Raises
    // nota::Exception when the file cannot be read.
    void LoadFromFile(const std::string& path);
};

class TMailAttachments {
public:
    TMailAttachments() = default;
    TMailAttachments(const TMailAttachments&) = delete;
    TMailAttachments& operator=(const TMailAttachments&) = delete;

    // A new, empty item at the end of the list.
    TMailAttachment& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    // Raises EArgumentError for an index out of range.
    TMailAttachment& Items(int index);
    const TMailAttachment& Items(int index) const;
    void Delete(int index);
    void Clear() { items_.clear(); }
    // Replaces this list with copies of every item of `source`.
    void Assign(const TMailAttachments& source);

private:
    std::vector<std::unique_ptr<TMailAttachment>> items_;
};

}  // namespace nota
