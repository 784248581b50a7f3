#include "db/dataset/dataset_error.h"

namespace nota {

void DatabaseError(std::string_view message, std::string_view component) {
    if (component.empty()) throw EDatabaseError(std::string(message));
    std::string text(component);
    text += ": ";
    text += message;
    throw EDatabaseError(std::move(text));
}

namespace {

// Replaces the "%s"/"%d" markers of `format` in order; the arguments are
// already text. A marker without an argument stays as it is.
std::string Substitute(std::string_view format, const std::string_view* args, size_t count) {
    std::string out;
    out.reserve(format.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd') &&
            next < count) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::string FormatMessage(std::string_view format, std::string_view arg) { return Substitute(format, &arg, 1); }

std::string FormatMessage(std::string_view format, std::string_view arg1, std::string_view arg2,
                          std::string_view arg3) {
    const std::string_view args[] = {arg1, arg2, arg3};
    return Substitute(format, args, 3);
}

}  // namespace nota
