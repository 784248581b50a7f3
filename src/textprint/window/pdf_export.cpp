/*
 * Gives the engine's graphic export a Qt PDF channel and a hook that names that channel's output
 * file, converting the name to UTF-8.
 */
#include "textprint/window/pdf_export.h"

#include "textprint/text_printer.h"
#include "textprint/window/qt_graphics_printer.h"

namespace nota {

bool SalvarPDF(TTextPrinter& printer, const AnsiString& arquivo) {
    TQtGraphicsPrinter pdf;
    return printer.ExportarGrafico(arquivo, pdf,
                                   [&pdf](const AnsiString& file) { pdf.SetOutputFile(Cp1252ToUtf8(file)); });
}

}  // namespace nota
