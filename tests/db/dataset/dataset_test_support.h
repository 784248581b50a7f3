// A small in-memory dataset for the tests: a few typed columns and rows, an
// event log, and switches that make the writes fail.
#pragma once

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "db/dataset/memory_dataset.h"

namespace nota::test {

class TTestDataSet : public TMemoryDataSet {
public:
    TTestDataSet() {
        FieldDefs().Add("Codigo", TFieldType::ftInteger);
        FieldDefs().Add("Nome", TFieldType::ftString, 40);
        FieldDefs().Add("Valor", TFieldType::ftFloat);
        FieldDefs().Add("Data", TFieldType::ftDate);
    }
    // Rows (codigo, nome) with Valor = codigo * 1.5 and Data = 45000 + codigo.
    void SetSimpleRows(std::vector<std::pair<int, std::string>> rows) {
        std::vector<std::vector<TVariant>> out;
        for (const auto& [code, name] : rows) {
            out.push_back({TVariant::FromInteger(code), TVariant::FromString(name), TVariant::FromFloat(code * 1.5),
                           TVariant::FromDateTime(45000 + code)});
        }
        SetRows(std::move(out));
    }

    bool FailWrites = false;
    std::vector<std::string> Writes;

    using TMemoryDataSet::RefreshFilter;
    using TMemoryDataSet::SetRecordComparison;
    using TMemoryDataSet::Store;

protected:
    void ApplyUpdate(const uint8_t* oldRecord, uint8_t* newRecord) override { Write("update", oldRecord); }
    void ApplyInsert(uint8_t* newRecord) override { Write("insert", newRecord); }
    void ApplyDelete(const uint8_t* oldRecord) override { Write("delete", oldRecord); }

private:
    void Write(const std::string& kind, const uint8_t* record) {
        if (FailWrites) throw Exception("write refused");
        Writes.push_back(kind + " " + std::to_string(Store().GetInteger(record, 0)));
    }
};

// The codes of the visible rows, walking from First to Eof.
inline std::vector<int> Codes(TDataSet& ds) {
    std::vector<int> out;
    ds.First();
    while (!ds.Eof()) {
        out.push_back(ds.FieldByName("Codigo").AsInteger());
        ds.Next();
    }
    return out;
}

// Records the events of a dataset in order.
inline void LogEvents(TDataSet& ds, std::vector<std::string>& log) {
    auto on = [&log](const char* name) { return [&log, name](TDataSet&) { log.push_back(name); }; };
    ds.BeforeOpen = on("BeforeOpen");
    ds.AfterOpen = on("AfterOpen");
    ds.BeforeClose = on("BeforeClose");
    ds.AfterClose = on("AfterClose");
    ds.BeforeInsert = on("BeforeInsert");
    ds.AfterInsert = on("AfterInsert");
    ds.BeforeEdit = on("BeforeEdit");
    ds.AfterEdit = on("AfterEdit");
    ds.BeforePost = on("BeforePost");
    ds.AfterPost = on("AfterPost");
    ds.BeforeCancel = on("BeforeCancel");
    ds.AfterCancel = on("AfterCancel");
    ds.BeforeDelete = on("BeforeDelete");
    ds.AfterDelete = on("AfterDelete");
    ds.BeforeScroll = on("BeforeScroll");
    ds.AfterScroll = on("AfterScroll");
    ds.OnNewRecord = on("OnNewRecord");
}

}  // namespace nota::test
