/*
 * Works out which table a MySQL dataset's changes are written to, and which of its fields belong
 * to that table. ParseFromTables runs the statement through TSqlLexer, drops blanks and comments,
 * and lists the tables of the outermost FROM clause with their aliases. Prepare groups the field
 * defs by the table alias each column reports and matches those aliases against the parsed list to
 * get the name as written in the statement. From the chosen table it collects the data fields, the
 * identity field and the key fields. The result is cached in prepared_ until Reset clears it, and
 * ColumnName maps a field back to its column through the same field defs.
 */
#include "db/dataset/my_dataset_service.h"

#include "core/text.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/field_name_list.h"
#include "db/dataset/identifier.h"
#include "db/dataset/my_dataset.h"
#include "db/param_lexer.h"

namespace nota {
namespace {

// These words end a table list. ON and USING are here so the parser can tell where a join
// condition starts, and the caller handles those two separately.
bool IsClauseEnd(std::string_view word) {
    for (const char* k : {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "PROCEDURE", "FOR", "LOCK", "UNION", "ON",
                          "USING", "INTO", "WINDOW"}) {
        if (SameText(word, k)) return true;
    }
    return false;
}

// These are JOIN and the words that can come before it. Only JOIN and STRAIGHT_JOIN themselves
// make the parser expect a table again.
bool IsJoinWord(std::string_view word) {
    for (const char* k : {"JOIN", "INNER", "CROSS", "LEFT", "RIGHT", "OUTER", "NATURAL", "STRAIGHT_JOIN"}) {
        if (SameText(word, k)) return true;
    }
    return false;
}

// Returns the text after the last dot, so "db.t" gives "t". A name without a dot comes back whole.
std::string LastPart(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace

std::vector<TTableRef> ParseFromTables(std::string_view sql) {
    std::vector<TTableRef> out;
    TSqlLexer lexer(sql);
    std::vector<TSqlToken> tokens;
    for (TSqlToken t = lexer.Next(); t.Kind != TSqlTokenKind::End; t = lexer.Next()) {
        if (t.Kind != TSqlTokenKind::Blank && t.Kind != TSqlTokenKind::Comment) tokens.push_back(t);
    }
    auto text = [&](size_t i) { return lexer.Text(tokens[i]); };
    auto isName = [&](size_t i) {
        return i < tokens.size() &&
               (tokens[i].Kind == TSqlTokenKind::Identifier || tokens[i].Kind == TSqlTokenKind::QuotedName);
    };
    // The parenthesis depth keeps a FROM inside a subquery in the select list from being taken. In
    // "SELECT (SELECT x FROM a) FROM b", only the second FROM is at depth 0.
    int depth = 0;
    size_t i = 0;
    // The first FROM at the outermost level.
    for (; i < tokens.size(); ++i) {
        if (tokens[i].Kind == TSqlTokenKind::Symbol && text(i) == "(") ++depth;
        if (tokens[i].Kind == TSqlTokenKind::Symbol && text(i) == ")") --depth;
        if (depth == 0 && IsKeyword(text(i), tokens[i], "FROM")) break;
    }
    // When there is no outer FROM, i ends past the last token, the loop below never runs and the
    // result is empty.
    ++i;
    // This flag is true right after FROM, a comma or JOIN. A name met while it is false falls
    // through to the final ++i and is skipped.
    bool expectTable = true;
    while (i < tokens.size()) {
        const std::string_view t = text(i);
        if (tokens[i].Kind == TSqlTokenKind::Symbol && t == "(") {
            // A derived table or a parenthesised join: skip it whole.
            int d = 0;
            // The scan stops on the matching ")" and the ++i below steps past it. With expectTable
            // false, an alias written after a derived table is then skipped as an ordinary token.
            for (; i < tokens.size(); ++i) {
                if (tokens[i].Kind == TSqlTokenKind::Symbol && text(i) == "(") ++d;
                if (tokens[i].Kind == TSqlTokenKind::Symbol && text(i) == ")" && --d == 0) break;
            }
            ++i;
            expectTable = false;
            continue;
        }
        if (tokens[i].Kind == TSqlTokenKind::Identifier && IsClauseEnd(t)) {
            // Any clause word other than ON or USING ends the table list.
            if (!SameText(t, "ON") && !SameText(t, "USING")) break;
            // Skip the join condition up to the next join or clause.
            ++i;
            int d = 0;
            while (i < tokens.size()) {
                const std::string_view u = text(i);
                if (tokens[i].Kind == TSqlTokenKind::Symbol && u == "(") ++d;
                if (tokens[i].Kind == TSqlTokenKind::Symbol && u == ")") --d;
                // A top-level comma ends the join condition. A comma inside parentheses, as in
                // USING (a, b), does not, because d is not 0 there.
                if (d == 0 && tokens[i].Kind == TSqlTokenKind::Symbol && u == ",") break;
                if (d == 0 && tokens[i].Kind == TSqlTokenKind::Identifier && (IsJoinWord(u) || IsClauseEnd(u)) &&
                    !SameText(u, "ON") && !SameText(u, "USING")) {
                    break;
                }
                ++i;
            }
            continue;
        }
        if (tokens[i].Kind == TSqlTokenKind::Symbol && t == ",") {
            expectTable = true;
            ++i;
            continue;
        }
        if (tokens[i].Kind == TSqlTokenKind::Identifier && IsJoinWord(t)) {
            // Modifiers such as LEFT or OUTER leave expectTable false. For "LEFT OUTER JOIN t",
            // the flag is false, then false, then true at JOIN, so t is taken as a table.
            expectTable = SameText(t, "JOIN") || SameText(t, "STRAIGHT_JOIN");
            ++i;
            continue;
        }
        // For "FROM db.t AS x", this gives Name "db.t" and Alias "x". For "FROM t WHERE", the
        // alias stays empty because WHERE is a clause word.
        if (expectTable && isName(i)) {
            TTableRef ref;
            ref.Name = UnquoteIdentifier(t);
            ++i;
            // db.table
            while (i + 1 < tokens.size() && tokens[i].Kind == TSqlTokenKind::Symbol && text(i) == "." &&
                   isName(i + 1)) {
                ref.Name += "." + UnquoteIdentifier(text(i + 1));
                i += 2;
            }
            if (i < tokens.size() && IsKeyword(text(i), tokens[i], "AS")) ++i;
            // A clause word or join word is not taken as an alias unless it is backquoted, because
            // a QuotedName token skips the keyword test.
            if (isName(i) &&
                !(tokens[i].Kind == TSqlTokenKind::Identifier && (IsClauseEnd(text(i)) || IsJoinWord(text(i))))) {
                ref.Alias = UnquoteIdentifier(text(i));
                ++i;
            }
            out.push_back(std::move(ref));
            expectTable = false;
            continue;
        }
        ++i;
    }
    return out;
}

// Clearing prepared_ makes the next Prepare compute everything again.
void TCustomMyDataSetService::Reset() {
    prepared_ = false;
    tableAlias_.clear();
    tableName_.clear();
    dataFields_.clear();
    identity_ = nullptr;
    keyFields_.clear();
    keyRule_ = TKeyRule::NoKey;
}

void TCustomMyDataSetService::Prepare() {
    if (prepared_) return;
    // Everything is cleared before the work starts. If one of the throws below happens, prepared_
    // stays false and the next call starts over.
    Reset();
    const TFieldDefs& defs = dataSet_.FieldDefs();

    // The tables of the result, in the order of their first column.
    struct Entry {
        std::string Alias, OrgTable;
    };
    std::vector<Entry> tables;
    // There is one entry per distinct table alias, compared without regard to case, in the order
    // of each alias's first column. Columns with no table name are skipped.
    for (const TFieldDef& def : defs) {
        if (def.TableName.empty()) continue;
        bool known = false;
        for (const auto& e : tables) known = known || SameText(e.Alias, def.TableName);
        if (!known) tables.push_back({def.TableName, def.OrgTable});
    }
    const std::vector<TTableRef> from = ParseFromTables(dataSet_.StatementText());
    // A FROM entry matches when its alias equals the entry's alias or, when it has no alias, when
    // the last part of its name does. Entry "t" therefore maps to "db.t". With no match, the
    // entry's OrgTable is used, then its alias.
    auto statementName = [&](const Entry& e) {
        for (const TTableRef& ref : from) {
            const std::string& named = ref.Alias.empty() ? LastPart(ref.Name) : ref.Alias;
            if (SameText(named, e.Alias)) return ref.Name;
        }
        return e.OrgTable.empty() ? e.Alias : e.OrgTable;
    };

    const Entry* chosen = nullptr;
    const std::string& wanted = dataSet_.UpdatingTable();
    // UpdatingTable is compared first with real table names: the OrgTable, or the statement's name
    // with or without its database prefix. Only when nothing matches is it compared with the
    // aliases, so a table name wins over an alias spelled the same way.
    if (!wanted.empty()) {
        for (const auto& e : tables) {
            if (SameText(e.OrgTable, wanted) || SameText(LastPart(statementName(e)), wanted) ||
                SameText(statementName(e), wanted)) {
                chosen = &e;
                break;
            }
        }
        for (size_t i = 0; !chosen && i < tables.size(); ++i) {
            if (SameText(tables[i].Alias, wanted)) chosen = &tables[i];
        }
        if (!chosen) throw EDatabaseError(FormatMessage(dbmsg::WrongUpdatingTable, wanted));
    } else if (!tables.empty()) {
        chosen = &tables.front();
    }

    if (chosen) {
        tableAlias_ = chosen->Alias;
        tableName_ = statementName(*chosen);
        for (TField* f : dataSet_.Fields()) {
            // Calculated fields and fields with FieldNo below 1 have no def. For the others,
            // FieldNo is a 1-based index into defs.
            if (f->Calculated() || f->FieldNo() < 1) continue;
            const TFieldDef& def = defs[f->FieldNo() - 1];
            if (!SameText(def.TableName, tableAlias_)) continue;
            dataFields_.push_back(f);
            // The first auto-increment field of the chosen table becomes the identity field.
            if (!identity_ && def.IsAutoIncrement) identity_ = f;
        }
    }

    std::vector<TField*> keys;
    // Each key rule below runs only when the earlier ones found no key. The KeyFields property may
    // name any field of the dataset, not only data fields, and a name that is unknown or
    // calculated throws.
    if (!dataSet_.KeyFields().empty()) {
        for (const std::string& name : SplitFieldNames(dataSet_.KeyFields())) {
            TField* f = dataSet_.FindField(name);
            if (!f || f->Calculated()) {
                throw EDatabaseError(FormatMessage(dbmsg::KeyFieldNotFound, dataSet_.Name, name));
            }
            keys.push_back(f);
        }
        keyRule_ = TKeyRule::KeyFieldsProperty;
    }
    if (keys.empty() && identity_) {
        keys.push_back(identity_);
        keyRule_ = TKeyRule::Identity;
    }
    if (keys.empty()) {
        for (TField* f : dataFields_) {
            // Primary key columns are looked for only among the chosen table's data fields.
            if (defs[f->FieldNo() - 1].IsPrimaryKey) keys.push_back(f);
        }
        if (!keys.empty()) keyRule_ = TKeyRule::PrimaryKey;
    }
    if (keys.empty()) {
        for (TField* f : dataFields_) {
            if (defs[f->FieldNo() - 1].IsKey) keys.push_back(f);
        }
        // When no key column is found either, keyRule_ is set to NoKey.
        keyRule_ = keys.empty() ? TKeyRule::NoKey : TKeyRule::AnyKey;
    }
    keyFields_ = std::move(keys);
    prepared_ = true;
}

// A field with no def returns its own field name. Otherwise the def's OrgName is used, or its Name
// when OrgName is empty, for example for an expression column.
std::string TCustomMyDataSetService::ColumnName(const TField& field) const {
    if (field.FieldNo() < 1) return field.FieldName();
    const TFieldDef& def = dataSet_.FieldDefs()[field.FieldNo() - 1];
    return def.OrgName.empty() ? def.Name : def.OrgName;
}

}  // namespace nota
