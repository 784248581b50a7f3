/*
 * Looks up a media type for an attachment by its file extension and splits paths into file name
 * and extension. ContentTypeFromExtension upper-cases the extension and scans kExtensions in
 * order, falling back to application/octet-stream. FileExtension takes the name part with
 * FileNameOfPath before looking for the dot, so dots in directory names are never taken for an
 * extension.
 */
#include "mail/mime/content_type.h"

#include "core/text.h"

namespace nota {
namespace {

// One table row: the extension and the two halves of its media type, primary/secondary.
struct ExtensionRow {
    const char* extension;  // upper case, no dot
    const char* primary;
    const char* secondary;
};

// Alphabetical order is only for reading; the lookup is linear, so order matters only if an
// extension appeared twice, when the first row would win.
constexpr ExtensionRow kExtensions[] = {
    {"7Z", "application", "x-7z-compressed"},
    {"AI", "application", "postscript"},
    {"AIF", "audio", "x-aiff"},
    {"AIFC", "audio", "x-aiff"},
    {"AIFF", "audio", "x-aiff"},
    {"ASC", "text", "plain"},
    {"AU", "audio", "basic"},
    {"AVI", "video", "x-msvideo"},
    {"BIN", "application", "octet-stream"},
    {"BMP", "image", "bmp"},
    {"CPIO", "application", "x-cpio"},
    {"CSH", "application", "x-csh"},
    {"CSS", "text", "css"},
    {"CSV", "text", "csv"},
    {"DOC", "application", "msword"},
    {"DOCX", "application", "vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"DOT", "application", "msword"},
    {"DVI", "application", "x-dvi"},
    {"EML", "message", "rfc822"},
    {"EPS", "application", "postscript"},
    {"EXE", "application", "octet-stream"},
    {"GIF", "image", "gif"},
    {"GTAR", "application", "x-gtar"},
    {"GZ", "application", "x-gzip"},
    {"HQX", "application", "mac-binhex40"},
    {"HTM", "text", "html"},
    {"HTML", "text", "html"},
    {"ICO", "image", "x-icon"},
    {"ICS", "text", "calendar"},
    {"IEF", "image", "ief"},
    {"JPE", "image", "jpeg"},
    {"JPEG", "image", "jpeg"},
    {"JPG", "image", "jpeg"},
    {"JS", "application", "javascript"},
    {"JSON", "application", "json"},
    {"LATEX", "application", "x-latex"},
    {"M3U", "audio", "x-mpegurl"},
    {"MID", "audio", "midi"},
    {"MIDI", "audio", "midi"},
    {"MOV", "video", "quicktime"},
    {"MOVIE", "video", "x-sgi-movie"},
    {"MP2", "audio", "mpeg"},
    {"MP3", "audio", "mpeg"},
    {"MP4", "video", "mp4"},
    {"MPE", "video", "mpeg"},
    {"MPEG", "video", "mpeg"},
    {"MPG", "video", "mpeg"},
    {"ODP", "application", "vnd.oasis.opendocument.presentation"},
    {"ODS", "application", "vnd.oasis.opendocument.spreadsheet"},
    {"ODT", "application", "vnd.oasis.opendocument.text"},
    {"OGG", "audio", "ogg"},
    {"PBM", "image", "x-portable-bitmap"},
    {"PDF", "application", "pdf"},
    {"PGM", "image", "x-portable-graymap"},
    {"PNG", "image", "png"},
    {"PNM", "image", "x-portable-anymap"},
    {"PPM", "image", "x-portable-pixmap"},
    {"PPS", "application", "vnd.ms-powerpoint"},
    {"PPT", "application", "vnd.ms-powerpoint"},
    {"PPTX", "application", "vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"PS", "application", "postscript"},
    {"QT", "video", "quicktime"},
    {"RA", "audio", "x-realaudio"},
    {"RAM", "audio", "x-pn-realaudio"},
    {"RAR", "application", "x-rar-compressed"},
    {"RGB", "image", "x-rgb"},
    {"RTF", "application", "rtf"},
    {"SGM", "text", "sgml"},
    {"SGML", "text", "sgml"},
    {"SH", "application", "x-sh"},
    {"SND", "audio", "basic"},
    {"SVG", "image", "svg+xml"},
    {"SWF", "application", "x-shockwave-flash"},
    {"TAR", "application", "x-tar"},
    {"TEX", "application", "x-tex"},
    {"TGZ", "application", "x-gzip"},
    {"TIF", "image", "tiff"},
    {"TIFF", "image", "tiff"},
    {"TSV", "text", "tab-separated-values"},
    {"TXT", "text", "plain"},
    {"WAV", "audio", "x-wav"},
    {"WEBM", "video", "webm"},
    {"WEBP", "image", "webp"},
    {"WMV", "video", "x-ms-wmv"},
    {"XLS", "application", "vnd.ms-excel"},
    {"XLSX", "application", "vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"XML", "text", "xml"},
    {"XPM", "image", "x-xpixmap"},
    {"ZIP", "application", "ZIP"},
};

// Pins the row count so that a row added or lost is noticed; the number must change together with
// the table.
static_assert(std::size(kExtensions) == 89);

}  // namespace

ContentType ContentTypeFromExtension(std::string_view extension) {
    // Upper-casing makes the match case-insensitive because every extension in the table is upper
    // case: "jpg" and "Jpg" both find image/jpeg. An empty string, or one given with its dot such
    // as ".pdf", finds no row.
    const std::string wanted = UpperCase(extension);
    for (const ExtensionRow& row : kExtensions)
        if (wanted == row.extension) return {row.primary, row.secondary};
    return {"application", "octet-stream"};
}

std::string FileNameOfPath(std::string_view path) {
    // Both separators count, so Windows and Unix paths work alike; a path ending in a separator
    // gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileExtension(std::string_view path) {
    const std::string name = FileNameOfPath(path);
    // The last dot wins: "backup.tar.gz" gives "gz". A leading dot counts too, so ".profile" gives
    // "profile", and "notes." gives an empty extension.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace nota
