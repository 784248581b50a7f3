/*
 * Returns the hand-written insert, update, delete or refresh text kept for a statement type; any
 * other type gets nullptr.
 */
#include "db/dataset/my_query.h"

namespace nota {

TMyQuery::TMyQuery(TComponentBase* owner) : TCustomMyDataSet(owner) {}

const TSQLStrings* TMyQuery::HandWritten(TStatementType type) const {
    switch (type) {
        case stInsert: return &sqlInsert_;
        case stUpdate: return &sqlUpdate_;
        case stDelete: return &sqlDelete_;
        case stRefresh: return &sqlRefresh_;
        default: return nullptr;
    }
}

}  // namespace nota
