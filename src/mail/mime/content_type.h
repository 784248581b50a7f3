// Media types of attachment files, chosen by the file's extension.
#pragma once

#include <string>
#include <string_view>

namespace nota {

struct ContentType {
    std::string Primary;
    std::string Secondary;
};

// The type of a file extension given without the dot, in any case;
// application/octet-stream for an extension the table does not hold.
ContentType ContentTypeFromExtension(std::string_view extension);

// The extension of the file-name part of a path ("C:\a.b\nota.PDF" gives
// "PDF"); empty when the name has no dot.
std::string FileExtension(std::string_view path);
// The file-name part of a path, after the last "/" or "\".
std::string FileNameOfPath(std::string_view path);

}  // namespace nota
