// nota-sql: connects with the options of the usual MySQL command-line client
// and prints what the statements return, so support staff can see whether a
// store machine reaches its database and what it finds there.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "db/wire/recordset.h"

namespace nota::sqltool {

struct TToolOptions {
    std::string Host;
    int Port = 3306;
    std::string User;
    std::string Password;
    std::string Database;
    std::vector<std::string> Statements;  // from -e; empty means standard input
    bool Help = false;
};

// Parses -h -P -u -p<password> -D -e and --host --port --user --password
// --database --execute (with "=" or a separate value). Raises
// EArgumentError on an unknown option or a missing value.
TToolOptions ParseArguments(const std::vector<std::string>& args);

// Splits a script into statements at ";" outside quotes, backquotes and
// comments; blank statements are dropped.
std::vector<std::string> SplitStatements(std::string_view script);

// A column value as the tool prints it: NULL as \N, dates as YYYY-MM-DD,
// date-times as YYYY-MM-DD HH:MM:SS, floats in their shortest exact form
// with ".", text converted from CP1252 to UTF-8, with tab, line breaks,
// backslash and NUL escaped.
std::string FormatValue(const TMySQLRecordset& rs, const uint8_t* record, size_t col);

// Runs the tool; returns the exit code (0, or 1 after an error, 2 for bad
// arguments).
int RunSqlTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace nota::sqltool
