// The job as a PDF: one PDF page per job page, drawn as the graphic model
// prints it, the text kept as text (selectable and searchable).
#pragma once

#include "core/text.h"

namespace nota {

class TTextPrinter;

// Steps of every save first (the pending page event, OnSave, an empty name
// ends silently with false); a failure raises ETextPrinterError.
[[nodiscard]] bool SalvarPDF(TTextPrinter& printer, const AnsiString& arquivo);

}  // namespace nota
