#include "mail/mime/mime_message.h"

#include "core/text.h"
#include "mail/mime/mime_boundary.h"

namespace nota {

void TMimeMessage::Clear() {
    MessagePart.Clear();
    Lines.clear();
    Header.Clear();
}

TMimePart* TMimeMessage::AddChildPart(TMimePart* parent) {
    if (parent == nullptr) {
        MessagePart.Clear();
        return &MessagePart;
    }
    TMimePart* part = parent->NewSubPart();
    part->Clear();
    return part;
}

TMimePart* TMimeMessage::AddMultipartPart(std::string_view subtype, TMimePart* parent) {
    TMimePart* part = AddChildPart(parent);
    part->SetPrimary("Multipart");
    part->Secondary = std::string(subtype);
    part->Description = "Multipart message";
    part->Boundary = MakeBoundary();
    part->EncodeHeaderLines();
    return part;
}

void TMimeMessage::Encode() {
    std::vector<std::string> headers;
    Header.WriteHeaderLines(headers);
    // The top part's own header lines follow, one of each kind, in this order.
    static constexpr const char* kCarried[] = {"CONTENT-TYPE", "CONTENT-DESCRIPTION", "CONTENT-DISPOSITION",
                                               "CONTENT-ID", "CONTENT-TRANSFER-ENCODING"};
    for (const char* name : kCarried) {
        const std::string_view wanted = name;
        for (const std::string& line : MessagePart.Headers) {
            if (SameText(std::string_view(line).substr(0, wanted.size()), wanted)) {
                headers.push_back(line);
                break;
            }
        }
    }
    MessagePart.Headers = std::move(headers);
    // Composed straight into Lines: a copy held by the top part as well
    // would double the memory a large message takes.
    Lines.clear();
    MessagePart.Lines.clear();
    Lines.reserve(MessagePart.ComposedLineCount());
    MessagePart.ComposeInto(Lines);
}

}  // namespace nota
