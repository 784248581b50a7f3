// Text from the database or the settings on its way into a print job, a
// report or a notice. A receipt printer takes bytes below 32 as commands
// (ESC p opens the cash drawer, ESC @ resets the printer, a form feed cuts
// the paper), so a product or customer name holding them would drive the
// printer when its sale is reprinted. The documents put their own codes in
// through the print engine; what comes from stored data is text only.
#pragma once

#include <string_view>

#include "core/text.h"

namespace nota {

// `text` without its control characters (bytes 0 to 31, and 127); every
// other byte, accented letters included, stays as it is.
AnsiString PrintableText(std::string_view text);

}  // namespace nota
