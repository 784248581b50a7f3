// Finding a sale: by number or by customer name, as typed in the search box.
// A search that finds something fills the sale list and loads the first
// sale's items, installments and cash-book entries; the window then offers
// the actions on that sale. Runs without a display: messages go through
// the dialog service.
#pragma once

#include "core/text.h"

namespace nota {

class TSaleDatasets;

enum class TLookupOutcome {
    kEmptyInput,  // nothing typed: reported, nothing changed
    kNotFound,    // reported; the sale list holds the empty result
    kFound,       // the lists show the first sale found
};

TLookupOutcome SearchByNumber(TSaleDatasets& d, const AnsiString& typed);
TLookupOutcome SearchByCustomer(TSaleDatasets& d, const AnsiString& typed);

}  // namespace nota
