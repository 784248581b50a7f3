// A dataset's FilterOptions: compare text without regard to case; take "="
// and "<>" literally, without the wildcards "*", "%" and "_".
#pragma once

namespace nota {

enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

}  // namespace nota
