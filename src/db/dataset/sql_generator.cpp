/*
 * Builds the UPDATE, DELETE and INSERT texts for one row of the dataset's updating table, reading
 * old and new column values out of raw record buffers through the record store. Each value becomes
 * a "?" whose byte offset is recorded along with a parameter carrying the field's name, type and
 * value. This keeps placeholders and parameters in the same order. UPDATE and DELETE find the row
 * with a key condition built from the service's key fields, or from every non-blob data field when
 * there are none.
 */
#include "db/dataset/sql_generator.h"

#include "db/dataset/dataset_error.h"
#include "db/dataset/field.h"
#include "db/dataset/value_in_field.h"
#include "db/dataset/identifier.h"
#include "db/dataset/my_dataset_service.h"
#include "db/wire/record_store.h"

namespace nota {

std::string TCustomMySQLGenerator::Table() const {
    if (!service_.HasUpdatingTable()) throw EDatabaseError(dbmsg::TableInfoMissing);
    // "db.table" is quoted part by part.
    const std::string& name = service_.TableName();
    std::string out;
    size_t start = 0;
    // The loop runs one past the end so that the last part is emitted. "db.t" yields two quoted
    // parts joined by a dot, and a name without a dot yields one.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.') continue;
        if (!out.empty()) out += '.';
        out += QuoteIdentifier(std::string_view(name).substr(start, i - start), quoteNames_);
        start = i + 1;
    }
    return out;
}

std::string TCustomMySQLGenerator::Column(const TField& field) const {
    return QuoteIdentifier(service_.ColumnName(field), quoteNames_);
}

void TCustomMySQLGenerator::AddValue(TGeneratedStatement& st, const TField& field, const uint8_t* record) const {
    // The offset is taken before the "?" is appended, so it points at the placeholder itself.
    st.Placeholders.push_back(st.Text.size());
    st.Text += '?';
    TDbParam p;
    p.Name = field.FieldName();
    // The field's type decides the literal: a DATE column gets 'YYYY-MM-DD'.
    p.DataType = field.DataType();
    // Field numbers start at 1 while store columns start at 0. A null record yields a NULL
    // parameter.
    p.Value = record ? store_.GetValue(record, field.FieldNo() - 1) : TVariant::Null();
    st.Params.push_back(std::move(p));
}

void TCustomMySQLGenerator::AddKeyCondition(TGeneratedStatement& st, const uint8_t* oldRecord) const {
    std::vector<TField*> keys = service_.KeyFields();
    if (keys.empty()) {
        // No key: the row is found by every plain column it has.
        for (TField* f : service_.DataFields()) {
            if (!f->IsBlob()) keys.push_back(f);
        }
        // With no key and only blob columns there is nothing to find the row by, so no statement
        // can be built.
        if (keys.empty()) throw EDatabaseError(dbmsg::KeyFieldsNotFound);
    }
    bool first = true;
    for (TField* f : keys) {
        if (!first) st.Text += " AND ";
        first = false;
        st.Text += Column(*f);
        // A NULL old value is tested with IS NULL, because "= ?" with NULL never matches. No
        // parameter is added for it.
        if (store_.IsNull(oldRecord, f->FieldNo() - 1)) {
            st.Text += " IS NULL";
        } else {
            st.Text += " = ";
            AddValue(st, *f, oldRecord);
        }
    }
}

TGeneratedStatement TCustomMySQLGenerator::Update(const uint8_t* oldRecord, const uint8_t* newRecord) {
    TGeneratedStatement st;
    std::vector<TField*> changed;
    for (TField* f : service_.DataFields()) {
        const int col = f->FieldNo() - 1;
        // With updateAllFields_ set, every data column is written; otherwise only the columns
        // whose old and new values differ under SameValue.
        if (updateAllFields_ || !SameValue(store_.GetValue(oldRecord, col), store_.GetValue(newRecord, col))) {
            changed.push_back(f);
        }
    }
    // Empty Text is the signal callers test to skip sending anything.
    if (changed.empty()) return st;  // nothing to send
    st.Text = "UPDATE " + Table() + "\r\nSET\r\n  ";
    for (size_t i = 0; i < changed.size(); ++i) {
        if (i > 0) st.Text += ", ";
        st.Text += Column(*changed[i]) + " = ";
        AddValue(st, *changed[i], newRecord);
    }
    st.Text += "\r\nWHERE\r\n  ";
    // The key condition is built from the old record, so the row is found by the values it held
    // before the edit.
    AddKeyCondition(st, oldRecord);
    return st;
}

TGeneratedStatement TCustomMySQLGenerator::Delete(const uint8_t* oldRecord) {
    TGeneratedStatement st;
    st.Text = "DELETE FROM " + Table() + "\r\nWHERE\r\n  ";
    AddKeyCondition(st, oldRecord);
    return st;
}

TGeneratedStatement TCustomMySQLGenerator::Insert(const uint8_t* newRecord) {
    TGeneratedStatement st;
    std::vector<TField*> listed;
    for (TField* f : service_.DataFields()) {
        // NULL columns are left out of the list so the server applies its own defaults to them,
        // unless updateAllFields_ forces every column in.
        if (updateAllFields_ || !store_.IsNull(newRecord, f->FieldNo() - 1)) listed.push_back(f);
    }
    st.Text = "INSERT INTO " + Table() + "\r\n  (";
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i > 0) st.Text += ", ";
        st.Text += Column(*listed[i]);
    }
    st.Text += ")\r\nVALUES\r\n  (";
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i > 0) st.Text += ", ";
        AddValue(st, *listed[i], newRecord);
    }
    st.Text += ")";
    return st;
}

}  // namespace nota
