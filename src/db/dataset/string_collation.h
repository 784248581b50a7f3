// The order in which the local sort, the filter's "<" and ">" and Locate put
// Windows-1252 text: the way a Western European user expects names to sort,
// not the order of the code page's bytes. "Álvaro" sorts among the A's, a
// digit before any letter, a blank or a sign before a digit.
//
// Three levels, compared one after the other over the whole text:
//   1. the letter without accent or case (À, á, a and A are all A);
//   2. the accents, unaccented first;
//   3. the case, lower case first (case-sensitive comparison only).
// Texts still equal after that are told apart by their bytes (upper-cased
// for the case-insensitive comparison), so that 0 means "the same text"
// under the chosen case rule and never two different ones.
#pragma once

#include <string_view>

namespace nota {

// <0, 0 or >0. Case-insensitive: 0 exactly when the CP1252 upper-case forms
// are equal. Case-sensitive: 0 exactly when the bytes are equal.
int CollateText(std::string_view a, std::string_view b, bool caseInsensitive);

// Compares only the first level of `text`, cut to the first level's length
// of `prefix`: 0 when `text` could begin with `prefix` under either case
// rule, otherwise the sign of the comparison. Over texts in collation order
// the result never decreases, so the texts that begin with a prefix stand
// together (what a bisection over sorted texts relies on).
int ComparePrimaryPrefix(std::string_view text, std::string_view prefix);

}  // namespace nota
