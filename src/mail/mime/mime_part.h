// One part of a MIME message: its header fields, its raw content and, for a
// multipart part, the sub-parts it owns. The mail component fills the fields,
// then calls EncodeBody, EncodeHeaderLines and (through the message) Compose.
//
// Plain fields are public members. Primary, Encoding and Charset are set
// through setters because assigning them also sets PrimaryCode, EncodingCode
// and CharsetCode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mime/charset.h"

namespace nota {

enum class TMimePrimary : uint8_t { MP_TEXT = 0, MP_MULTIPART = 1, MP_MESSAGE = 2, MP_BINARY = 3 };

enum class TMimeEncoding : uint8_t {
    ME_7BIT = 0,
    ME_8BIT = 1,
    ME_QUOTED_PRINTABLE = 2,
    ME_BASE64 = 3,
    ME_UU = 4,  // sent as Base64
    ME_XX = 5,  // sent as Base64
};

class TMimePart {
public:
    TMimePart();
    ~TMimePart();
    TMimePart(const TMimePart&) = delete;
    TMimePart& operator=(const TMimePart&) = delete;

    // The media type as assigned ("text", "Multipart"); sets PrimaryCode from
    // its upper-case start: TEXT, MULTIPART, MESSAGE, anything else binary.
    const std::string& Primary() const { return primary_; }
    void SetPrimary(std::string_view value);
    // The transfer encoding as assigned; sets EncodingCode from its upper-case
    // start: 8BIT, QUOTED-PRINTABLE, BASE64, X-UU, X-XX, anything else 7bit.
    const std::string& Encoding() const { return encoding_; }
    void SetEncoding(std::string_view value);
    // The character-set name as assigned; sets CharsetCode from the name. An
    // empty value is ignored.
    const std::string& Charset() const { return charset_; }
    void SetCharset(std::string_view value);

    TMimePrimary PrimaryCode = TMimePrimary::MP_TEXT;
    std::string Secondary;  // media subtype; a default is chosen when empty
    TMimeEncoding EncodingCode = TMimeEncoding::ME_7BIT;
    TMimeChar CharsetCode = TMimeChar::ISO_8859_1;  // the set the part is sent in
    TMimeChar TargetCharset;                        // the set of the raw content
    std::string DefaultCharset;                     // inherited by sub-parts
    bool ConvertCharset = true;                     // convert text from TargetCharset to CharsetCode
    bool ForcedHTMLConvert = false;                 // kept for the mail component; composition ignores it
    std::string Description;
    std::string Disposition;
    std::string ContentID;
    std::string Boundary;
    std::string FileName;
    std::string DecodedLines;  // the raw content, as bytes

    std::vector<std::string> PartBody;  // the encoded body lines
    std::vector<std::string> Headers;   // the part's header lines, unfolded
    std::vector<std::string> PrePart;   // before the first boundary of a multipart part
    std::vector<std::string> PostPart;  // after its closing boundary
    std::vector<std::string> Lines;     // the composed part: headers, empty line, body

    int SubLevel = 0;           // depth below the top part
    int MaxSubLevel = -1;       // depth limit, -1 for none; carried, not enforced
    int MaxLineLength = 78;     // folding limit of header lines and quoted-printable lines
    bool AttachInside = false;  // kept for the mail component; composition ignores it

    int SubPartCount() const { return static_cast<int>(subParts_.size()); }
    // Raises EArgumentError for an index out of range.
    TMimePart& SubPart(int index);
    const TMimePart& SubPart(int index) const;
    // Appends a new sub-part that inherits DefaultCharset and MaxSubLevel and
    // sits one level deeper; the part owns it.
    TMimePart* NewSubPart();
    void ClearSubParts();

    // Back to a fresh part (sub-parts freed), except DefaultCharset, Lines and
    // the three numbers SubLevel, MaxSubLevel and MaxLineLength.
    void Clear();

    // DecodedLines to PartBody in the part's transfer encoding. A text part is
    // first converted from TargetCharset to CharsetCode, behind that set's
    // byte-order mark, when ConvertCharset is set, the two sets differ and the
    // encoding is not 7bit.
    void EncodeBody();
    // Builds Headers from the fields (Content-type, -Transfer-Encoding, -ID,
    // -Disposition, -Description, each only when it applies).
    void EncodeHeaderLines();
    // Builds Lines: the folded headers, an empty line, then the sub-parts
    // between boundaries (multipart), the body lines, or the first sub-part
    // (message). Sub-parts are composed into this part's Lines directly;
    // their own Lines are left as they were.
    void Compose();
    // The same, appended to `out` (Lines untouched).
    void ComposeInto(std::vector<std::string>& out) const;
    // About how many lines ComposeInto appends (folding aside), to reserve.
    size_t ComposedLineCount() const;

    // Primary and Secondary from the extension of `path`.
    void TypeFromFileExtension(std::string_view path);

private:
    std::string primary_;
    std::string encoding_;
    std::string charset_;
    std::vector<std::unique_ptr<TMimePart>> subParts_;
};

}  // namespace nota
