// A whole message: the header fields, the tree of parts under MessagePart,
// and Lines, the encoded message ready to be sent line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/mime/mime_header.h"
#include "mail/mime/mime_part.h"

namespace nota {

class TMimeMessage {
public:
    TMimePart MessagePart;           // the top part
    std::vector<std::string> Lines;  // the encoded message, without line ends
    TMessageHeader Header;

    // Clears the top part (freeing every sub-part), Lines and the header.
    void Clear();

    // With no parent: clears the top part and returns it. Otherwise a new,
    // cleared sub-part of `parent`.
    TMimePart* AddChildPart(TMimePart* parent = nullptr);

    // AddChildPart, made "Multipart/<subtype>" with a fresh boundary and the
    // description "Multipart message", its header lines already built.
    TMimePart* AddMultipartPart(std::string_view subtype, TMimePart* parent = nullptr);

    // The message header lines followed by the top part's Content-* lines
    // (type, description, disposition, ID, transfer encoding) become the top
    // part's Headers; the top part is composed into Lines (its own Lines
    // stay empty, so the message is held once). The parts must
    // have had EncodeBody and EncodeHeaderLines already.
    void Encode();
};

}  // namespace nota
