// Adding a condition to a SELECT statement's WHERE clause, used for the
// dataset's extra condition and for the master/detail link: the condition
// goes before the first later clause (GROUP, HAVING, ORDER, LIMIT,
// PROCEDURE, FOR, LOCK) at the outermost level, or at the end.
#pragma once

#include <string>
#include <string_view>

namespace nota {

// Without a WHERE: CR + "WHERE " + condition + " " before the clause keyword
// (or after the text with its trailing blanks removed). With a WHERE: the old
// condition is put in parentheses and ") AND " + condition + " " follows it.
std::string AddWhereCondition(std::string_view sql, std::string_view condition);

}  // namespace nota
