// Finding a sale: by number or by customer name, as typed in the search box.
// A search that finds something fills the sale list and loads the first
// sale's items, installments and cash-book entries; the window then offers
// the actions on that sale. Runs without a display: messages go through
// the dialog service.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"

namespace nota {

class TSaleDatasets;

enum class TLookupOutcome {
    EmptyInput,  // nothing typed: reported, nothing changed
    NotFound,    // reported; the sale list holds the empty result
    Found,       // the lists show the first sale found
};

// The operator selected another sale in the sale list: its items,
// installments and cash-book entries are loaded in place of the previous
// sale's, with the statements of the search that listed it, and the actions
// then act on it. True when the details were loaded; false when the list
// already stands on the loaded sale, nothing was searched yet, or an action
// is running (its own cursor moves are not the operator's).
bool FollowSaleList(TSaleDatasets& d);

// The integers from 0 to `largest` whose decimal text starts with `digits`
// (decimal digits only), as closed ranges in ascending order: the number
// itself, then every number one digit longer, and so on. Empty when no such
// number exists (leading zeros, or more than `largest` allows).
std::vector<std::pair<std::int64_t, std::int64_t>> NumberPrefixRanges(std::string_view digits, std::int64_t largest);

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
