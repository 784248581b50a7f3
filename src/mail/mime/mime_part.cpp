/*
 * Turns a part's fields and raw content into the lines of a MIME entity. The setters keep the
 * assigned type, encoding and charset names and derive PrimaryCode, EncodingCode and CharsetCode
 * from them. EncodeBody fills PartBody from DecodedLines, EncodeHeaderLines fills Headers from the
 * fields, and ComposeInto writes folded headers, an empty line, then boundaries and sub-parts,
 * body lines or the first sub-part. Composing only reads Headers and PartBody, so both encoders
 * must run first. Sub-parts are owned through subParts_, so clearing a part frees its whole
 * subtree.
 */
#include "mail/mime/mime_part.h"

#include <algorithm>
#include <utility>

#include "core/exceptions.h"
#include "core/text.h"
#include "mail/codecs/base64.h"
#include "mail/mime/charset_convert.h"
#include "mail/mime/content_type.h"
#include "mail/mime/mime_fold.h"
#include "mail/mime/mime_header_word.h"
#include "mail/mime/qp.h"

namespace nota {
namespace {

// Exact byte comparison; the setters pass an upper-cased value, which makes their prefix tests
// ignore case.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Line breaks are CR LF, a lone LF or a lone CR; a break at the very end
// does not start another line.
std::vector<std::string> SplitLines(std::string_view s) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        const size_t brk = s.find_first_of("\r\n", start);
        if (brk == std::string_view::npos) {
            lines.emplace_back(s.substr(start));
            break;
        }
        lines.emplace_back(s.substr(start, brk - start));
        // A CR directly followed by LF is consumed as one break, any other CR or LF as one:
        // "a\r\r\nb" gives "a", "", "b". An empty input gives no lines.
        start = brk + (s[brk] == '\r' && brk + 1 < s.size() && s[brk + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Base64 lines of 72 characters: 54 input bytes each.
constexpr size_t kBase64Piece = 54;

// Each quote inside the value is written twice, so a"b becomes "a""b".
std::string QuotedHeaderValue(std::string_view value) {
    std::string out = "\"";
    for (char ch : value) {
        out += ch;
        if (ch == '"') out += '"';
    }
    return out + "\"";
}

const char* TransferEncodingName(TMimeEncoding code) {
    switch (code) {
        case TMimeEncoding::ME_7BIT: return "7bit";
        case TMimeEncoding::ME_8BIT: return "8bit";
        case TMimeEncoding::ME_QUOTED_PRINTABLE: return "Quoted-printable";
        // EncodeBody turns the two UU flavours into Base64.
        case TMimeEncoding::ME_BASE64:
        case TMimeEncoding::ME_UU:
        case TMimeEncoding::ME_XX: return "Base64";
    }
    // Reached only for a value outside the enumerators.
    return "7bit";
}

}  // namespace

// CharsetCode keeps its in-class ISO_8859_1, so the two sets differ from the start whenever the
// system set is another one.
TMimePart::TMimePart() : TargetCharset(SystemCharset()), DefaultCharset(CharsetName(SystemCharset())) {}

TMimePart::~TMimePart() = default;

void TMimePart::SetPrimary(std::string_view value) {
    primary_ = std::string(value);
    const std::string upper = UpperCase(value);
    // Only the upper-cased start is tested: "Application" or an empty value land on MP_BINARY,
    // "multipart/mixed" on MP_MULTIPART.
    if (StartsWith(upper, "TEXT"))
        PrimaryCode = TMimePrimary::MP_TEXT;
    else if (StartsWith(upper, "MULTIPART"))
        PrimaryCode = TMimePrimary::MP_MULTIPART;
    else if (StartsWith(upper, "MESSAGE"))
        PrimaryCode = TMimePrimary::MP_MESSAGE;
    else
        PrimaryCode = TMimePrimary::MP_BINARY;
}

void TMimePart::SetEncoding(std::string_view value) {
    encoding_ = std::string(value);
    const std::string upper = UpperCase(value);
    // An unknown name such as "binary" falls through to ME_7BIT; "x-uuencode" matches X-UU.
    if (StartsWith(upper, "8BIT"))
        EncodingCode = TMimeEncoding::ME_8BIT;
    else if (StartsWith(upper, "QUOTED-PRINTABLE"))
        EncodingCode = TMimeEncoding::ME_QUOTED_PRINTABLE;
    else if (StartsWith(upper, "BASE64"))
        EncodingCode = TMimeEncoding::ME_BASE64;
    else if (StartsWith(upper, "X-UU"))
        EncodingCode = TMimeEncoding::ME_UU;
    else if (StartsWith(upper, "X-XX"))
        EncodingCode = TMimeEncoding::ME_XX;
    else
        EncodingCode = TMimeEncoding::ME_7BIT;
}

void TMimePart::SetCharset(std::string_view value) {
    if (value.empty()) return;
    charset_ = std::string(value);
    CharsetCode = CharsetFromName(value);
}

// Shares the const overload's range check; casting const away is sound because this object itself
// is not const.
TMimePart& TMimePart::SubPart(int index) { return const_cast<TMimePart&>(std::as_const(*this).SubPart(index)); }

const TMimePart& TMimePart::SubPart(int index) const {
    if (index < 0 || index >= SubPartCount())
        throw EArgumentError("MIME sub-part index out of range: " + std::to_string(index));
    return *subParts_[static_cast<size_t>(index)];
}

// TargetCharset and MaxLineLength are not copied, so the new part has the constructor's values for
// them. The pointer stays valid until this part's sub-parts are cleared.
TMimePart* TMimePart::NewSubPart() {
    auto part = std::make_unique<TMimePart>();
    part->DefaultCharset = DefaultCharset;
    part->SubLevel = SubLevel + 1;
    part->MaxSubLevel = MaxSubLevel;
    subParts_.push_back(std::move(part));
    return subParts_.back().get();
}

void TMimePart::ClearSubParts() { subParts_.clear(); }

void TMimePart::Clear() {
    primary_.clear();
    encoding_.clear();
    charset_.clear();
    Secondary.clear();
    Disposition.clear();
    ContentID.clear();
    Description.clear();
    Boundary.clear();
    FileName.clear();
    // Set directly: SetPrimary on the now empty name would give MP_BINARY, not the MP_TEXT a fresh
    // part starts with.
    PrimaryCode = TMimePrimary::MP_TEXT;
    EncodingCode = TMimeEncoding::ME_7BIT;
    CharsetCode = TMimeChar::ISO_8859_1;
    TargetCharset = SystemCharset();
    AttachInside = false;
    ConvertCharset = true;
    ForcedHTMLConvert = false;
    PartBody.clear();
    Headers.clear();
    PrePart.clear();
    PostPart.clear();
    DecodedLines.clear();
    ClearSubParts();
}

void TMimePart::EncodeBody() {
    if (EncodingCode == TMimeEncoding::ME_UU || EncodingCode == TMimeEncoding::ME_XX) SetEncoding("base64");
    PartBody.clear();
    // A multipart or message part only has DecodedLines split into lines, without conversion or
    // transfer encoding.
    if (PrimaryCode == TMimePrimary::MP_MULTIPART || PrimaryCode == TMimePrimary::MP_MESSAGE) {
        PartBody = SplitLines(DecodedLines);
        return;
    }
    // The content is read in place unless it has to be converted: a large
    // attachment is not worth a second copy.
    std::string converted;
    std::string_view s = DecodedLines;
    // Only text is ever converted, and never in 7bit, so binary content passes byte for byte.
    if (ConvertCharset && PrimaryCode == TMimePrimary::MP_TEXT && EncodingCode != TMimeEncoding::ME_7BIT &&
        CharsetCode != TargetCharset) {
        converted = ByteOrderMark(CharsetCode) + TranscodeText(DecodedLines, TargetCharset, CharsetCode);
        s = converted;
    }

    if (EncodingCode == TMimeEncoding::ME_BASE64) {
        // One line per started 54-byte piece: 100 bytes give a 72-character line and a
        // 64-character line for the last 46 bytes.
        PartBody.reserve((s.size() + kBase64Piece - 1) / kBase64Piece);
        for (size_t i = 0; i < s.size(); i += kBase64Piece) PartBody.push_back(Base64Encode(s.substr(i, kBase64Piece)));
        return;
    }
    const bool binary = PrimaryCode == TMimePrimary::MP_BINARY;
    // Binary content is one single line, so in 7bit or 8bit its own line breaks pass inside it;
    // quoted-printable escapes them as =0D and =0A.
    std::vector<std::string> lines = binary ? std::vector<std::string>{std::string(s)} : SplitLines(s);
    if (EncodingCode != TMimeEncoding::ME_QUOTED_PRINTABLE) {
        PartBody = std::move(lines);
        return;
    }
    for (const std::string& line : lines)
        for (std::string& piece : QuotedPrintableLine(line, MaxLineLength)) PartBody.push_back(std::move(piece));
    // Binary content has no line break of its own at the end: a final soft
    // break keeps the decoder from adding one.
    if (binary && !PartBody.empty()) PartBody.back() += '=';
}

void TMimePart::EncodeHeaderLines() {
    Headers.clear();
    if (Secondary.empty()) {
        switch (PrimaryCode) {
            case TMimePrimary::MP_TEXT: Secondary = "plain"; break;
            case TMimePrimary::MP_MULTIPART: Secondary = "mixed"; break;
            case TMimePrimary::MP_MESSAGE: Secondary = "rfc822"; break;
            case TMimePrimary::MP_BINARY: Secondary = "octet-stream"; break;
        }
    }
    // Encoded when needed, then quoted; the same text serves the name and FileName parameters.
    const std::string encodedFileName =
        FileName.empty() ? std::string() : QuotedHeaderValue(EncodeHeaderWord(FileName, TargetCharset, CharsetCode));

    std::string type = "Content-type: " + primary_ + "/" + Secondary;
    if (PrimaryCode == TMimePrimary::MP_TEXT)
        type += "; charset=" + CharsetName(CharsetCode);
    else if (PrimaryCode == TMimePrimary::MP_MULTIPART)
        type += "; boundary=\"" + Boundary + "\"";
    if (!FileName.empty()) type += "; name=" + encodedFileName;
    Headers.push_back(std::move(type));

    // Multipart and message parts get no transfer-encoding line.
    if (PrimaryCode == TMimePrimary::MP_TEXT || PrimaryCode == TMimePrimary::MP_BINARY)
        Headers.push_back(std::string("Content-Transfer-Encoding: ") + TransferEncodingName(EncodingCode));
    if (!ContentID.empty()) Headers.push_back("Content-ID: <" + ContentID + ">");
    if (!Disposition.empty()) {
        std::string line = "Content-Disposition: " + LowerCase(Disposition);
        if (!FileName.empty()) line += "; FileName=" + encodedFileName;
        Headers.push_back(std::move(line));
    }
    if (!Description.empty())
        Headers.push_back("Content-Description: " + EncodeHeaderWord(Description, TargetCharset, CharsetCode));
}

void TMimePart::Compose() {
    Lines.clear();
    ComposeInto(Lines);
}

size_t TMimePart::ComposedLineCount() const {
    // Each header counts twice as an allowance for folding, plus the empty line, a closing
    // boundary and one boundary per sub-part: three headers and ten body lines give 6 + 1 + 1 + 10
    // = 18.
    size_t n = Headers.size() * 2 + 1 + PrePart.size() + PostPart.size() + 1 + PartBody.size();
    for (const auto& sub : subParts_) n += 1 + sub->ComposedLineCount();
    return n;
}

// Sub-parts are composed straight into the caller's list: with a large
// attachment every intermediate copy of its lines would cost its size again.
void TMimePart::ComposeInto(std::vector<std::string>& out) const {
    for (const std::string& header : Headers)
        for (std::string& line : FoldHeaderLine(header, MaxLineLength)) out.push_back(std::move(line));
    out.emplace_back();
    if (PrimaryCode == TMimePrimary::MP_MULTIPART) {
        out.insert(out.end(), PrePart.begin(), PrePart.end());
        for (const auto& sub : subParts_) {
            out.push_back("--" + Boundary);
            sub->ComposeInto(out);
        }
        out.push_back("--" + Boundary + "--");
        out.insert(out.end(), PostPart.begin(), PostPart.end());
    }
    // A multipart part's PartBody still follows its PostPart. A message part writes no PartBody
    // and composes only its first sub-part.
    if (PrimaryCode != TMimePrimary::MP_MESSAGE) {
        out.insert(out.end(), PartBody.begin(), PartBody.end());
    } else if (!subParts_.empty()) {
        subParts_.front()->ComposeInto(out);
    }
}

// Goes through SetPrimary, so PrimaryCode follows the looked-up type; encoding and charset stay.
void TMimePart::TypeFromFileExtension(std::string_view path) {
    const ContentType type = ContentTypeFromExtension(FileExtension(path));
    SetPrimary(type.Primary);
    Secondary = type.Secondary;
}

}  // namespace nota
