// The sale the actions work on, as it was when its details were loaded, and
// the checks that keep several registers from acting on a sale that has
// changed meanwhile. Another register may cancel, delete or edit the sale
// between the search and the click; the actions compare what is stored now
// (read with row locks inside their transaction) with what was loaded.
#pragma once

#include "core/text.h"

namespace nota {

class TDataSet;
class TSaleDatasets;

// Every stored column of every row of the three detail lists, in an order
// that does not depend on the order the server returned them in. Two reads
// of unchanged rows give the same text.
AnsiString DetailsFingerprint(TDataSet& items, TDataSet& installments, TDataSet& cashBook);

// Notes the sale the sale list stands on as the loaded one, with the
// fingerprint of the details just read for it.
void RememberLoadedSale(TSaleDatasets& d);

// Reads the loaded sale's row and details again with locking reads (inside
// a transaction they stay locked until it ends) and tells whether they are
// still what was loaded: the sale exists and is not "CANCELADO", and its
// items, installments and cash-book entries are the same rows with the same
// values. The sale list must also still stand on that sale.
bool StoredSaleIsAsLoaded(TSaleDatasets& d);

// After the link to the server was lost (the connection closed itself, and
// the lists with it): logs in again and reads the lists again, the sale list
// standing on the loaded sale. Does nothing while connected. Raises what the
// login or the reads raise.
void ReconnectIfLost(TSaleDatasets& d);

// Moves the sale list onto the loaded sale, if it is listed.
void StandOnLoadedSale(TSaleDatasets& d);

}  // namespace nota
