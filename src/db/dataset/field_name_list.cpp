/*
 * Splits a ";"-separated list of names into trimmed names, keeping empty ones only when asked.
 */
#include "db/dataset/field_name_list.h"

#include "core/text.h"

namespace nota {

std::vector<std::string> SplitFieldNames(std::string_view list, bool keepEmpty) {
    std::vector<std::string> out;
    size_t start = 0;
    // Runs to size() inclusive so the name after the last ";" is taken too; "a; ;b" gives a, b, or
    // a, "", b with keepEmpty.
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ';') {
            std::string name = Trim(list.substr(start, i - start));
            if (keepEmpty || !name.empty()) out.push_back(std::move(name));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace nota
