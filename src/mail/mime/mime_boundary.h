// Boundaries between the parts of a multipart body.
#pragma once

#include <string>

namespace nota {

// "TTTTTTTT_RRRRRRRR_Message_boundary": the millisecond tick and a random
// number, each as 8 upper-case hexadecimal digits; always 34 characters. It
// waits for the tick to move on first, so two boundaries made one after the
// other never share their tick (the cost: up to one millisecond per call).
std::string MakeBoundary();

}  // namespace nota
