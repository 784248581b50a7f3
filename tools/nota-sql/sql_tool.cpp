#include "sql_tool.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <iterator>

#include "core/exceptions.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/wire/value_to_literal.h"

namespace nota::sqltool {
namespace {

const char kUsage[] =
    "usage: nota-sql [-h HOST] [-P PORT] [-u USER] [-pPASSWORD] [-D DATABASE] [-e STATEMENTS]\n"
    "  long forms: --host --port --user --password --database --execute (NAME=VALUE or NAME VALUE)\n"
    "  -p takes the password joined to it (-psecret); a bare word names the database.\n"
    "  Without -e the statements are read from standard input, separated by ';'.\n"
    "  Result sets print as tab-separated lines under a header line, NULL as \\N;\n"
    "  other statements print the number of rows they affected.\n";

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
        }
    }
    return out;
}

std::string ShortestFloat(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The server's message on one line: no leading line break, CR LF as a blank.
std::string OneLine(const std::string& message) {
    std::string s = message;
    while (!s.empty() && (s[0] == '\r' || s[0] == '\n')) s.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

TToolOptions ParseArguments(const std::vector<std::string>& args) {
    TToolOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name, value;
        bool hasValue = false;
        if (a.rfind("--", 0) == 0) {
            const size_t eq = a.find('=');
            name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                hasValue = true;
            }
        } else if (a.size() >= 2 && a[0] == '-') {
            static const std::pair<char, const char*> shortNames[] = {
                {'h', "host"}, {'P', "port"}, {'u', "user"}, {'p', "password"}, {'D', "database"}, {'e', "execute"}, {'?', "help"}};
            for (const auto& [c, n] : shortNames)
                if (a[1] == c) name = n;
            if (name.empty()) throw EArgumentError("unknown option " + a);
            if (a.size() > 2) {
                value = a.substr(2);
                hasValue = true;
            }
        } else {
            // A bare word is the database, as with the usual client.
            o.Database = a;
            continue;
        }
        if (name == "help") {
            o.Help = true;
            continue;
        }
        if (name != "host" && name != "port" && name != "user" && name != "password" && name != "database" &&
            name != "execute")
            throw EArgumentError("unknown option " + a);
        if (!hasValue) {
            // "-p" alone means an empty password: the value is never the next
            // argument, as with the usual client.
            if (name == "password") {
                o.Password.clear();
                continue;
            }
            if (i + 1 >= args.size()) throw EArgumentError("option " + a + " needs a value");
            value = args[++i];
        }
        if (name == "host") o.Host = value;
        else if (name == "port") {
            int port = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), port);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || port < 0 || port > 65535)
                throw EArgumentError("bad port " + value);
            o.Port = port;
        } else if (name == "user") o.User = value;
        else if (name == "password") o.Password = value;
        else if (name == "database") o.Database = value;
        else o.Statements.push_back(value);
    }
    return o;
}

std::vector<std::string> SplitStatements(std::string_view s) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        if (!Trim(current).empty()) out.push_back(Trim(current));
        current.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            // Quoted text runs to the same quote; a backslash escapes inside strings.
            current += c;
            for (++i; i < s.size(); ++i) {
                current += s[i];
                if (s[i] == '\\' && c != '`' && i + 1 < s.size()) {
                    current += s[++i];
                } else if (s[i] == c) {
                    break;
                }
            }
        } else if (c == '#' || (c == '-' && s.substr(i, 3) == "-- ") ) {
            while (i < s.size() && s[i] != '\n') ++i;
            current += '\n';
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? s.size() : end + 2;
            current.append(s.substr(i, stop - i));
            i = stop - 1;
        } else if (c == ';') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

std::string FormatValue(const TMySQLRecordset& rs, const uint8_t* record, size_t col) {
    if (rs.IsNull(record, col)) return "\\N";
    switch (rs.Fields()[col].DataType) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
            return std::to_string(rs.GetInteger(record, col));
        case TFieldType::ftBoolean:
            return rs.GetBoolean(record, col) ? "1" : "0";
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return ShortestFloat(rs.GetFloat(record, col));
        case TFieldType::ftDate:
            return DateText(rs.GetFloat(record, col));
        case TFieldType::ftDateTime:
            return DateTimeText(rs.GetFloat(record, col));
        case TFieldType::ftTime:
            return TimeText(rs.GetFloat(record, col));
        case TFieldType::ftBlob:
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
            return Escape(rs.GetString(record, col));
        default:
            return Escape(Cp1252ToUtf8(rs.GetString(record, col)));
    }
}

namespace {

// Runs one statement; false after an error (already reported).
bool RunStatement(TMyConnection& connection, const std::string& sql, std::ostream& out) {
    TMySQLRecordset rs(connection.ProtocolConnection());
    rs.FetchAll = false;
    rs.FetchRows = 1000;
    rs.Command().SetSQL(Utf8ToCp1252(sql));
    if (!rs.Execute()) {
        out << rs.Command().RowsAffected() << '\n';
        return true;
    }
    std::string line;
    for (size_t c = 0; c < rs.Fields().size(); ++c) {
        if (c > 0) line += '\t';
        line += Escape(Cp1252ToUtf8(rs.Fields()[c].Name));
    }
    out << line << '\n';
    // Rows are printed block by block, so a large result never sits in memory whole.
    do {
        for (const TRecordItem* it = rs.First(); it; it = it->Next) {
            line.clear();
            for (size_t c = 0; c < rs.ColumnCount(); ++c) {
                if (c > 0) line += '\t';
                line += FormatValue(rs, it->Record(), c);
            }
            out << line << '\n';
        }
        rs.ClearItems();
    } while (rs.Fetch());
    return true;
}

}  // namespace

int RunSqlTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    TToolOptions o;
    try {
        o = ParseArguments(args);
    } catch (const Exception& e) {
        err << "nota-sql: " << e.Message() << '\n' << kUsage;
        return 2;
    }
    if (o.Help) {
        out << kUsage;
        return 0;
    }
    std::vector<std::string> statements;
    if (o.Statements.empty()) {
        const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        statements = SplitStatements(script);
    } else {
        for (const std::string& e : o.Statements)
            for (std::string& s : SplitStatements(e)) statements.push_back(std::move(s));
    }
    TMyConnection connection;
    connection.SetServer(Utf8ToCp1252(o.Host));
    connection.SetPort(o.Port);
    connection.SetUsername(Utf8ToCp1252(o.User));
    connection.SetPassword(Utf8ToCp1252(o.Password));
    connection.SetDatabase(Utf8ToCp1252(o.Database));
    try {
        connection.Open();
        for (const std::string& s : statements) RunStatement(connection, s, out);
    } catch (const EMyError& e) {
        out.flush();
        err << "ERROR " << e.ErrorCode() << ": " << Cp1252ToUtf8(OneLine(e.Message())) << '\n';
        return 1;
    } catch (const Exception& e) {
        out.flush();
        err << "ERROR: " << Cp1252ToUtf8(OneLine(e.Message())) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace nota::sqltool
