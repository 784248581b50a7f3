// Lists of field names as the dataset properties hold them (KeyFields,
// MasterFields, DetailFields, Locate's key list): names separated by ";",
// the blanks around each name dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

// Empty names are skipped, unless `keepEmpty` (Locate: there every entry
// pairs with a value by position, so an empty one must keep its place).
std::vector<std::string> SplitFieldNames(std::string_view list, bool keepEmpty = false);

}  // namespace nota
