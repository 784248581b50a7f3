/*
 * Checks TMimePart's field setters and Clear, and how EncodeBody turns DecodedLines into PartBody
 * lines for each transfer encoding, including charset conversion and quoted-printable cutting.
 * Setting a primary type or an encoding by name also sets the matching code, and EncodeBody reads
 * those codes. Each test builds a part, sets these fields, calls EncodeBody and inspects PartBody;
 * base64 output is decoded back to compare it with the input. QuotedPrintableLine is also checked
 * on its own against a 78-column limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/text.h"
#include "mail/codecs/base64.h"
#include "mail/mime/mime_part.h"
#include "mail/mime/qp.h"

namespace nota::test {
namespace {

using Lines = std::vector<std::string>;

// The lines are joined with no separator because EncodeBody splits one continuous base64 stream
// across them. A decode failure becomes a test failure, but whatever out then holds is still
// returned for the caller's comparison.
std::string DecodeBase64Lines(const Lines& lines) {
    std::string joined;
    for (const std::string& l : lines) joined += l;
    std::string out;
    EXPECT_TRUE(Base64Decode(joined, out));
    return out;
}

// Name matching ignores case ("Multipart", "8BIT", "Base64"), and a primary given with a subtype
// ("Text/x") still maps by its type. Unknown or empty primaries fall back to MP_BINARY. The getter
// returns the spelling exactly as it was set, not a normalised one.
TEST(MimePartFields, AssignmentsSetTheirCodes) {
    TMimePart part;
    struct PrimaryCase {
        const char* value;
        TMimePrimary code;
    };
    for (const PrimaryCase& c : std::initializer_list<PrimaryCase>{{"text", TMimePrimary::MP_TEXT},
                                                                   {"Text/x", TMimePrimary::MP_TEXT},
                                                                   {"Multipart", TMimePrimary::MP_MULTIPART},
                                                                   {"message", TMimePrimary::MP_MESSAGE},
                                                                   {"image", TMimePrimary::MP_BINARY},
                                                                   {"", TMimePrimary::MP_BINARY}}) {
        part.SetPrimary(c.value);
        EXPECT_EQ(part.Primary(), c.value);
        EXPECT_EQ(part.PrimaryCode, c.code) << c.value;
    }
    struct EncodingCase {
        const char* value;
        TMimeEncoding code;
    };
    // "binary" has no code of its own here and maps to ME_7BIT, while both the long uuencode name
    // and the short "X-XX" form are recognised.
    for (const EncodingCase& c :
         std::initializer_list<EncodingCase>{{"7bit", TMimeEncoding::ME_7BIT},
                                             {"8BIT", TMimeEncoding::ME_8BIT},
                                             {"quoted-printable", TMimeEncoding::ME_QUOTED_PRINTABLE},
                                             {"Base64", TMimeEncoding::ME_BASE64},
                                             {"x-uuencode", TMimeEncoding::ME_UU},
                                             {"X-XX", TMimeEncoding::ME_XX},
                                             {"binary", TMimeEncoding::ME_7BIT}}) {
        part.SetEncoding(c.value);
        EXPECT_EQ(part.Encoding(), c.value);
        EXPECT_EQ(part.EncodingCode, c.code) << c.value;
    }
    part.SetCharset("utf-8");
    EXPECT_EQ(part.CharsetCode, TMimeChar::UTF_8);
    part.SetCharset("");  // ignored
    EXPECT_EQ(part.Charset(), "utf-8");
    EXPECT_EQ(part.CharsetCode, TMimeChar::UTF_8);
}

// Records a new part's defaults, then changes fields that Clear resets and fields it leaves alone,
// so the checks after Clear show which is which.
TEST(MimePartFields, NewPartAndClear) {
    TMimePart part;
    EXPECT_EQ(part.CharsetCode, TMimeChar::ISO_8859_1);
    EXPECT_EQ(part.TargetCharset, SystemCharset());
    EXPECT_EQ(part.DefaultCharset, CharsetName(SystemCharset()));
    EXPECT_TRUE(part.ConvertCharset);
    EXPECT_EQ(part.MaxLineLength, 78);
    EXPECT_EQ(part.MaxSubLevel, -1);

    part.SetPrimary("image");
    part.SetEncoding("base64");
    part.CharsetCode = TMimeChar::UTF_8;
    part.TargetCharset = TMimeChar::UTF_8;
    part.DefaultCharset = "UTF-8";
    part.ConvertCharset = false;
    part.FileName = "a.png";
    part.DecodedLines = "data";
    part.Lines = {"composed"};
    part.MaxSubLevel = 3;
    // Sub-parts inherit DefaultCharset and MaxSubLevel from their parent and sit one SubLevel
    // deeper, so a grandchild is at level 2.
    TMimePart* child = part.NewSubPart();
    EXPECT_EQ(child->DefaultCharset, "UTF-8");
    EXPECT_EQ(child->SubLevel, 1);
    EXPECT_EQ(child->MaxSubLevel, 3);
    EXPECT_EQ(child->NewSubPart()->SubLevel, 2);

    // Clear restores the type, encoding, charset and conversion defaults and removes sub-parts, so
    // a later SubPart(0) throws EArgumentError.
    part.Clear();
    EXPECT_EQ(part.Primary(), "");
    EXPECT_EQ(part.PrimaryCode, TMimePrimary::MP_TEXT);
    EXPECT_EQ(part.EncodingCode, TMimeEncoding::ME_7BIT);
    EXPECT_EQ(part.CharsetCode, TMimeChar::ISO_8859_1);
    EXPECT_EQ(part.TargetCharset, SystemCharset());
    EXPECT_TRUE(part.ConvertCharset);
    EXPECT_EQ(part.FileName, "");
    EXPECT_EQ(part.DecodedLines, "");
    EXPECT_EQ(part.SubPartCount(), 0);
    EXPECT_EQ(part.DefaultCharset, "UTF-8");   // kept
    EXPECT_EQ(part.Lines, Lines{"composed"});  // kept
    EXPECT_THROW(part.SubPart(0), EArgumentError);
}

// Each base64 line carries 54 input bytes as 72 characters (54 / 3 * 4), and the rest goes on a
// shorter last line. For example, 200 bytes fill 3 lines with 162 bytes, leaving 38, which encode
// as 13 padded groups, or 52 characters. Zero bytes give no line at all.
TEST(EncodeBody, Base64LinesHold54Bytes) {
    struct Case {
        size_t bytes;
        std::vector<size_t> lineLengths;
    };
    const Case cases[] = {{0, {}}, {1, {4}}, {54, {72}}, {55, {72, 4}}, {108, {72, 72}}, {200, {72, 72, 72, 52}}};
    for (const Case& c : cases) {
        TMimePart part;
        part.SetPrimary("application");
        part.SetEncoding("base64");
        part.DecodedLines.clear();
        // Multiplying by 7 spreads the bytes over many values so the round trip covers more than
        // one repeating pattern; the cast to char wraps values above 255.
        for (size_t i = 0; i < c.bytes; ++i) part.DecodedLines += static_cast<char>(i * 7);
        part.EncodeBody();
        std::vector<size_t> lengths;
        for (const std::string& l : part.PartBody) lengths.push_back(l.size());
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes << " bytes";
        EXPECT_EQ(DecodeBase64Lines(part.PartBody), part.DecodedLines);
    }
}

// Conversion from TargetCharset to CharsetCode happens only for a text part that has
// ConvertCharset set and two different sets. When it does happen, the target's byte order mark
// goes first: three bytes for UTF-8, two for UCS-2 and none for ISO-8859-1.
TEST(EncodeBody, TextIsConvertedBehindAByteOrderMarkOnlyWhenAsked) {
    const std::string raw = Ansi("Emissão\r\n");
    struct Case {
        const char* what;
        bool convert;
        TMimeChar send, held;
        const char* primary;
        std::string expected;
    };
    const Case cases[] = {
        {"converted", true, TMimeChar::UTF_8, TMimeChar::CP1252, "text",
         "\xEF\xBB\xBF"
         "Emissão\r\n"},
        {"to a set without a mark", true, TMimeChar::ISO_8859_1, TMimeChar::CP1252, "text", Ansi("Emissão\r\n")},
        {"to UCS-2", true, TMimeChar::UCS_2, TMimeChar::CP1252, "text",
         std::string("\xFE\xFF\0E\0m\0i\0s\0s\0\xE3\0o\0\r\0\n", 20)},
        {"equal sets", true, TMimeChar::CP1252, TMimeChar::CP1252, "text", raw},
        {"conversion off", false, TMimeChar::UTF_8, TMimeChar::CP1252, "text", raw},
        {"not text", true, TMimeChar::UTF_8, TMimeChar::CP1252, "application", raw},
    };
    for (const Case& c : cases) {
        TMimePart part;
        part.SetPrimary(c.primary);
        part.SetEncoding("base64");
        part.ConvertCharset = c.convert;
        part.CharsetCode = c.send;
        part.TargetCharset = c.held;
        part.DecodedLines = raw;
        part.EncodeBody();
        EXPECT_EQ(DecodeBase64Lines(part.PartBody), c.expected) << c.what;
    }
}

// Lines are split at CRLF, at a lone LF and at a lone CR alike, and the final terminator adds no
// empty line. Of the two encodings, only 8bit converts the text and gets the mark.
TEST(EncodeBody, SevenAndEightBitKeepLines) {
    TMimePart part;
    part.CharsetCode = TMimeChar::UTF_8;
    part.TargetCharset = TMimeChar::CP1252;
    part.DecodedLines = Ansi("ação\r\nb\nc\rd\r\n\r\ne\r\n");
    part.SetEncoding("7bit");  // 7bit is never converted
    part.EncodeBody();
    EXPECT_EQ(part.PartBody, (Lines{Ansi("ação"), "b", "c", "d", "", "e"}));
    part.SetEncoding("8bit");
    part.EncodeBody();
    EXPECT_EQ(part.PartBody, (Lines{"\xEF\xBB\xBF"
                                    "ação",
                                    "b", "c", "d", "", "e"}));
    // Binary content stays one line; multipart content is split into lines.
    part.SetPrimary("application");
    part.DecodedLines = "x\r\ny";
    part.EncodeBody();
    EXPECT_EQ(part.PartBody, Lines{"x\r\ny"});
    part.SetPrimary("multipart");
    part.EncodeBody();
    EXPECT_EQ(part.PartBody, (Lines{"x", "y"}));
}

// EncodeBody rewrites a uuencode or xxencode part to base64, changing both the code and the name
// the getter returns, so "abc" becomes one four-character line.
TEST(EncodeBody, UuAndXxAreSentAsBase64) {
    for (const char* name : {"x-uuencode", "x-xxencode"}) {
        TMimePart part;
        part.SetPrimary("application");
        part.SetEncoding(name);
        part.DecodedLines = "abc";
        part.EncodeBody();
        EXPECT_EQ(part.EncodingCode, TMimeEncoding::ME_BASE64);
        EXPECT_EQ(part.Encoding(), "base64");
        EXPECT_EQ(part.PartBody, Lines{"YWJj"});
    }
}

// A line longer than the limit is cut into pieces, each ending in an "=" soft break. The cut goes
// before the last blank or escape that fits, whichever is later, and otherwise right after the
// limit. For example, 70 a's, a blank and 10 b's are cut before the blank.
TEST(QuotedPrintable, EscapesAndSoftBreaks) {
    const std::string a70(70, 'a'), a75(75, 'a'), a77(77, 'a'), a78(78, 'a'), b10(10, 'b');
    struct Case {
        const char* what;
        std::string line;
        Lines expected;
    };
    const Case cases[] = {
        {"escapes", "Pre\xE7o = 10\t\x7F~", {"Pre=E7o =3D 10=09=7F~"}},
        {"77 characters stay whole", a77, {a77}},
        {"78 characters are cut after the 78th", a78, {a78 + "=", ""}},
        {"cut before the last blank", a70 + " " + b10, {a70 + "=", " " + b10}},
        {"cut before the last escape", a75 + "\xE7" + b10, {a75 + "=", "=E7" + b10}},
        {"the later of the two wins", "a = " + a75, {"a =3D=", " " + a75}},
        {"neither: cut after 78", std::string(100, 'a'), {a78 + "=", std::string(22, 'a')}},
        // An escape at the very start must not give an empty piece forever.
        {"only an escape at the start", "=" + std::string(100, 'a'), {"=3D" + a75 + "=", std::string(25, 'a')}},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedPrintableLine(c.line, 78), c.expected) << c.what;
}

// A text part is encoded line by line with CRLF removed, and each line is cut on its own: 80 c's
// become 78 c's plus "=", then "cc". A binary part is one stream, so CR and LF become escapes and
// the stream closes with a soft break.
TEST(QuotedPrintable, PartBodyOfTextAndBinary) {
    TMimePart part;
    part.SetEncoding("quoted-printable");
    part.ConvertCharset = false;
    part.DecodedLines = "a=b\r\n\r\n" + std::string(80, 'c') + "\r\n";
    part.EncodeBody();
    EXPECT_EQ(part.PartBody, (Lines{"a=3Db", "", std::string(78, 'c') + "=", "cc"}));

    part.SetPrimary("application");
    part.DecodedLines = "x\r\ny";
    part.EncodeBody();
    EXPECT_EQ(part.PartBody, Lines{"x=0D=0Ay="});  // no line break added at the end
}

}  // namespace
}  // namespace nota::test
