/*
 * Reads every column of the current database from information_schema.COLUMNS, maps each column
 * definition to the type name the protocol layer reads it as, and compares the datasets' field
 * declarations against that list. ReadColumns must run first: CheckDeclarations and
 * UndeclaredColumns only work on the rows it returns. Table and column names are matched with
 * SameText, and the tests rely on case not mattering ("cliente" finds Cliente). A problem is a
 * single text line that starts with "owner.dataset.field", so callers can match or print it
 * directly.
 */
#include "schema_check.h"

#include "core/text.h"

namespace nota::test {
namespace {

using schema::DatasetDecl;
using schema::FieldDecl;
using schema::FieldKind;
using schema::FieldOrigin;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Linear scan that returns the first column whose table and name both match, or nullptr when none
// does.
const ColumnInfo* FindColumn(const std::vector<ColumnInfo>& columns, std::string_view table, std::string_view name) {
    for (const ColumnInfo& c : columns) {
        if (SameText(c.table, table) && SameText(c.name, name)) return &c;
    }
    return nullptr;
}

// A table counts as present only if at least one column row names it, so the whole check rests on
// the COLUMNS view.
bool HasTable(const std::vector<ColumnInfo>& columns, std::string_view table) {
    for (const ColumnInfo& c : columns) {
        if (SameText(c.table, table)) return true;
    }
    return false;
}

bool IsText(FieldKind kind) { return kind == FieldKind::String || kind == FieldKind::Memo; }

}  // namespace

std::vector<ColumnInfo> ReadColumns(const SqlCli& cli) {
    std::vector<ColumnInfo> columns;
    // IFNULL turns a missing length into -1 and a missing character set into '', so every cell is
    // a string and stoll always gets a number. Ordering by table and ordinal position keeps each
    // table's columns in their DDL order.
    for (const Row& r : cli.Query("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, COLUMN_TYPE,"
                                  " IFNULL(CHARACTER_MAXIMUM_LENGTH, -1), IFNULL(CHARACTER_SET_NAME, ''),"
                                  " COLUMN_KEY, EXTRA FROM information_schema.COLUMNS"
                                  " WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, ORDINAL_POSITION")) {
        // The type strings are lowercased so that ReportedType can compare them with plain
        // lowercase literals.
        columns.push_back(
            {r.at(0), r.at(1), LowerCase(r.at(2)), LowerCase(r.at(3)), std::stoll(r.at(4)), r.at(5), r.at(6), r.at(7)});
    }
    return columns;
}

std::string ReportedType(const ColumnInfo& c) {
    const std::string& t = c.data_type;
    // Only column_type carries the unsigned flag; data_type is the bare name.
    const bool is_unsigned = Contains(c.column_type, "unsigned");
    // DECIMAL also reads as float, so a Currency field matches it: DECIMAL(10,2) gives "float",
    // and ExpectedType(Currency) is "float" too.
    if (t == "decimal" || t == "float" || t == "double") return "float";
    if (t == "tinyint") {
        // This is a prefix test, so only a display width of 1 makes a boolean. For example,
        // TINYINT(1) declared Integer reads as "boolean" and is reported.
        if (c.column_type.starts_with("tinyint(1)")) return "boolean";
        return is_unsigned ? "word" : "smallint";
    }
    if (t == "smallint") return is_unsigned ? "word" : "smallint";
    if (t == "mediumint") return "integer";
    // An unsigned INT widens to largeint, so an INT UNSIGNED key declared Integer is reported as a
    // mismatch.
    if (t == "int") return is_unsigned ? "largeint" : "integer";
    if (t == "bigint" || t == "bit") return "largeint";
    if (t == "timestamp" || t == "datetime") return "datetime";
    if (t == "date") return "date";
    if (t == "time") return "time";
    if (t == "year") return "word";
    if (t == "varchar" || t == "char" || t == "enum" || t == "set" || t == "binary" || t == "varbinary") {
        return "string";
    }
    if (t == "tinytext" || t == "text" || t == "mediumtext" || t == "longtext") return "memo";
    if (t == "tinyblob" || t == "blob" || t == "mediumblob" || t == "longblob") return "blob";
    // The "unknown " prefix matches no ExpectedType result, so a column of an unlisted type is
    // always reported.
    return "unknown " + t;
}

std::string_view ExpectedType(FieldKind kind) {
    switch (kind) {
        case FieldKind::Integer: return "integer";
        case FieldKind::Smallint: return "smallint";
        case FieldKind::Word: return "word";
        case FieldKind::Float:
        case FieldKind::Currency: return "float";
        case FieldKind::String: return "string";
        case FieldKind::Date: return "date";
        case FieldKind::DateTime: return "datetime";
        case FieldKind::Memo: return "memo";
        case FieldKind::Blob: return "blob";
    }
    return "?";
}

std::vector<std::string> CheckDeclarations(std::span<const DatasetDecl* const> datasets,
                                           const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> problems;
    for (const DatasetDecl* d : datasets) {
        // The trailing dot means a missing-table line reads "owner.dataset.: table ...", which is
        // what the test matches.
        const std::string prefix = std::string(d->owner) + "." + std::string(d->dataset) + ".";
        // A missing table gives one line for the dataset, and its fields are not checked.
        if (!HasTable(columns, d->table)) {
            problems.push_back(prefix + ": table " + std::string(d->table) + " does not exist");
            continue;
        }
        for (const FieldDecl& f : d->fields) {
            const std::string where = prefix + std::string(f.name);
            const ColumnInfo* c = FindColumn(columns, d->table, f.name);
            // Expression fields are skipped whether or not a column shares their name.
            if (f.origin == FieldOrigin::Expression) continue;
            if (f.origin == FieldOrigin::Calculated) {
                if (c) problems.push_back(where + ": calculated field has the name of a column");
                continue;
            }
            if (!c) {
                problems.push_back(where + ": no column in " + std::string(d->table));
                continue;
            }
            const std::string reported = ReportedType(*c);
            // The three checks are chained, so a type mismatch hides any width or character-set
            // problem. Width applies only to String fields: cliente declared 30 on VARCHAR(20)
            // gives 20 < 30.
            if (reported != ExpectedType(f.kind)) {
                problems.push_back(where + ": declared " + std::string(ExpectedType(f.kind)) + ", column " +
                                   c->column_type + " reads as " + reported);
            } else if (f.kind == FieldKind::String && c->max_length < f.size) {
                problems.push_back(where + ": declared width " + std::to_string(f.size) + ", column holds " +
                                   std::to_string(c->max_length));
            } else if (IsText(f.kind) && c->charset != "latin1") {
                problems.push_back(where + ": character set " + c->charset + ", not latin1");
            }
            // This check runs apart from the type chain, so one field can produce two lines. A
            // declared auto-increment field passes only if the column is both auto_increment and
            // PRI.
            const bool column_auto = Contains(c->extra, "auto_increment");
            if (f.auto_increment && !(column_auto && c->key == "PRI")) {
                problems.push_back(where + ": declared auto-increment, column is not an auto-increment primary key");
            } else if (!f.auto_increment && column_auto) {
                problems.push_back(where + ": column is auto-increment, declaration is not");
            }
        }
    }
    return problems;
}

std::vector<std::string> UndeclaredColumns(std::span<const DatasetDecl* const> datasets,
                                           const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> undeclared;
    // A column counts as declared only through a Column-origin field of some dataset on its table.
    // A calculated or expression field with the same name does not count, and every column of a
    // table that no dataset names is listed.
    for (const ColumnInfo& c : columns) {
        bool declared = false;
        for (const DatasetDecl* d : datasets) {
            if (!SameText(d->table, c.table)) continue;
            const FieldDecl* f = schema::FindField(*d, c.name);
            if (f && f->origin == FieldOrigin::Column) declared = true;
        }
        if (!declared) undeclared.push_back(c.table + "." + c.name);
    }
    return undeclared;
}

}  // namespace nota::test
