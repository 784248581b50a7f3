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

// A number that is not found but names a stored sale says why the search
// hides it ("A venda 320 já está cancelada", "A venda 302 tem NFC-e")
// instead of the message for a typing mistake.
TLookupOutcome SearchByNumber(TSaleDatasets& d, const AnsiString& typed);
TLookupOutcome SearchByCustomer(TSaleDatasets& d, const AnsiString& typed);

// Enter in the search box: the number search for digits (blanks around
// them allowed) and for an empty box (which it reports), the customer
// search for anything else.
bool SearchesByNumber(const AnsiString& typed);

}  // namespace nota
