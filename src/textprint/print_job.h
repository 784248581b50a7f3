// The print job. There is one per process, shared by every TTextPrinter:
// only one report can be open at a time, whichever component opened it.
#pragma once

#include <array>

#include "textprint/control_codes.h"
#include "textprint/entry_list.h"

namespace nota {

struct TTextJob {
    bool open = false;
    bool aborted = false;
    bool previewShowing = false;
    TEntryList entries;

    int currentPage = 1;
    int firstPage = 1;
    int lastPage = 9999;
    int copies = 1;

    // Computed when the job opens (and after the setup dialog or a load).
    int defaultFlags = 16;
    int defaultStyleCode = 16;
    int defaultPitch = 10;
    // Width of a character of each size (expanded, 10, 12, 17, 20 cpi)
    // relative to one of the default size.
    std::array<double, 5> widthFactors{2.0, 1.0, 0.833333, 0.584795, 0.5};
    TControlCodes codes;
};

// The one print job of the process, shared by every TTextPrinter: only one
// job can be open at a time, whichever component opened it.
TTextJob& TextJob();

}  // namespace nota
