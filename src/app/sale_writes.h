// What every action that changes a sale relies on: it acts only on the sale
// whose detail lists are loaded, that sale is read again under lock before
// anything is written, and its writes to the sale tables happen all
// together or not at all.
#pragma once

#include <functional>

namespace nota {

class EMyError;
class TProcessLog;
class TSaleDatasets;

// True when the sale list stands on the sale whose items, installments and
// cash-book entries are loaded: the one state in which an action on "the
// sale" cannot mix two sales. Says nothing (the window asks it to decide
// which buttons to offer).
bool SaleListOnLoadedSale(TSaleDatasets& d);

// As SaleListOnLoadedSale, but when it is false tells the operator to
// search again; nothing is changed.
bool LoadedSaleIsCurrent(TSaleDatasets& d);

enum class TSaleWrites {
    Written,          // committed
    ChangedElsewhere  // another register changed the sale first: nothing written, the operator told
};

// How many times a transaction that lost a lock conflict is run.
constexpr int kSaleWriteAttempts = 4;

// Runs `writes` in one transaction when every sale table supports them:
// first the loaded sale is read again with locks (loaded_sale.h); if it has
// changed, nothing is written, the lists are read again and the operator is
// told to search again. A lock wait time-out or a deadlock runs the whole
// transaction again, a few times, with the lists read afresh each time.
// Tables that cannot roll back get the writes step by step under a named
// lock on the sale (the log says so once per run). On failure the lists are
// read again, so that they show what is stored, and the error goes on to the
// caller; a lost link says so in its text.
[[nodiscard]] TSaleWrites RunSaleWrites(TSaleDatasets& d, TProcessLog& log, const std::function<void()>& writes);

// Raises `error` again; when the link to the server was lost, with a text
// that says so and that the next action will log in again.
[[noreturn]] void RaiseNamingLostLink(TSaleDatasets& d, const EMyError& error);

// Gives each loaded item's quantity back to its product, relative to the
// stored quantity (another register may have sold the product since the
// search, or be selling it now). The first product row with the item's code
// takes it; an item whose product the product list does not hold is
// skipped, and no row is ever created.
void ReturnStockToProducts(TSaleDatasets& d);

// The work both the cancellation and the deletion do on the loaded sale's
// details: ReturnStockToProducts, then every installment, item and
// cash-book row deleted, each list from its first row (the operator may
// have moved its cursor, and the rows above belong to the sale as much as
// the rest).
void ReturnStockAndDeleteDetails(TSaleDatasets& d);

// Reads the sale list and the loaded detail lists again from the server.
void ReloadSaleLists(TSaleDatasets& d);

// Marks an action as running for as long as it lives (see
// TSaleDatasets::ActionRunning).
class TSaleActionScope {
public:
    explicit TSaleActionScope(TSaleDatasets& d);
    ~TSaleActionScope();
    TSaleActionScope(const TSaleActionScope&) = delete;
    TSaleActionScope& operator=(const TSaleActionScope&) = delete;

private:
    TSaleDatasets& d_;
    bool was_;
};

}  // namespace nota
