// What every action that changes a sale relies on: it acts only on the sale
// whose detail lists are loaded, and its writes to the sale tables happen
// all together or not at all.
#pragma once

#include <functional>

namespace nota {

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

// Runs `writes` in one transaction when every sale table supports them:
// committed when it ends, rolled back when it raises. Tables that cannot
// roll back get the writes step by step (the log says so once per run).
// On failure the lists are read again, so that they show what is stored,
// and the error goes on to the caller.
void RunSaleWrites(TSaleDatasets& d, TProcessLog& log, const std::function<void()>& writes);

// Reads the sale list and the loaded detail lists again from the server.
void ReloadSaleLists(TSaleDatasets& d);

}  // namespace nota
