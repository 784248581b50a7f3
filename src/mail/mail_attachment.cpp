/*
 * Reads a file's bytes into an attachment and keeps an ordered list of attachments, each held
 * through a unique_ptr so the reference returned by Add or Items stays valid while the list grows.
 * Items holds the one range check, which Delete and the const overload reuse.
 */
#include "mail/mail_attachment.h"

#include <fstream>
#include <iterator>

#include "core/exceptions.h"

namespace nota {

void TMailAttachment::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception("Cannot open file \"" + path + "\"");
    // Reads to the end of the stream. A read error shows as bad(), while reaching the end alone
    // does not.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Exception("Cannot read file \"" + path + "\"");
    // Data and FileName change only after a full read, so a failed load leaves the attachment as
    // it was.
    Data = std::move(data);
    FileName = path;
}

TMailAttachment& TMailAttachments::Add() {
    items_.push_back(std::make_unique<TMailAttachment>());
    return *items_.back();
}

TMailAttachment& TMailAttachments::Items(int index) {
    if (index < 0 || index >= Count()) throw EArgumentError("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<size_t>(index)];
}

const TMailAttachment& TMailAttachments::Items(int index) const {
    return const_cast<TMailAttachments*>(this)->Items(index);
}

void TMailAttachments::Delete(int index) {
    // Called for its check alone: it throws before erase gets an index outside the list.
    Items(index);  // range check
    items_.erase(items_.begin() + index);
}

void TMailAttachments::Assign(const TMailAttachments& source) {
    if (&source == this) return;
    std::vector<std::unique_ptr<TMailAttachment>> copies;
    // The copies are built in a local vector and moved in only at the end, so a copy that throws
    // leaves this list unchanged.
    for (const auto& item : source.items_) copies.push_back(std::make_unique<TMailAttachment>(*item));
    items_ = std::move(copies);
}

}  // namespace nota
