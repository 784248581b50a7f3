// The text of the statements that write one row back: UPDATE of the changed
// columns, DELETE and INSERT, each finding the row by its key condition, with
// a "?" for every value and the parameters that go there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/wire/params.h"

namespace nota {

class TCustomMyDataSetService;
class TRecordStore;

struct TGeneratedStatement {
    std::string Text;                  // "" when there is nothing to send
    std::vector<size_t> Placeholders;  // byte offsets of the "?" in Text
    TDbParams Params;                  // one per placeholder, in order
};

// The statements of any dataset; the MySQL generator below writes them.
class TDbSQLGenerator {
public:
    virtual ~TDbSQLGenerator() = default;
    virtual TGeneratedStatement Update(const uint8_t* oldRecord, const uint8_t* newRecord) = 0;
    virtual TGeneratedStatement Delete(const uint8_t* oldRecord) = 0;
    virtual TGeneratedStatement Insert(const uint8_t* newRecord) = 0;
};

class TCustomMySQLGenerator : public TDbSQLGenerator {
public:
    TCustomMySQLGenerator(const TCustomMyDataSetService& service, const TRecordStore& store, bool quoteNames,
                          bool updateAllFields)
        : service_(service),
          store_(store),
          quoteNames_(quoteNames),
          updateAllFields_(updateAllFields) {}

    // "UPDATE T\r\nSET\r\n  a = ?, b = ?\r\nWHERE\r\n  k = ?"; "" when no column changed.
    TGeneratedStatement Update(const uint8_t* oldRecord, const uint8_t* newRecord) override;
    // "DELETE FROM T\r\nWHERE\r\n  k = ?"
    TGeneratedStatement Delete(const uint8_t* oldRecord) override;
    // "INSERT INTO T\r\n  (a, b)\r\nVALUES\r\n  (?, ?)"
    TGeneratedStatement Insert(const uint8_t* newRecord) override;

private:
    std::string Table() const;
    std::string Column(const class TField& field) const;
    void AddValue(TGeneratedStatement& st, const class TField& field, const uint8_t* record) const;
    void AddKeyCondition(TGeneratedStatement& st, const uint8_t* oldRecord) const;

    const TCustomMyDataSetService& service_;
    const TRecordStore& store_;
    bool quoteNames_;
    bool updateAllFields_;
};

}  // namespace nota
