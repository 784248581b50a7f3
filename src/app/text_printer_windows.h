// The text print engine's Qt windows (preview, setup, progress, message
// boxes) for the main window's TextPrinter1. Kept in a file of its own: the
// text print windows bring their own Qt text helpers, which the rest of the
// window does not mix with.
#pragma once

#include <memory>

#include "textprint/page_canvas.h"
#include "textprint/text_printer_ui.h"

namespace nota {

std::unique_ptr<ITextPrinterUi> MakeTextPrinterWindows();
// The page printer that the "Gráfico" model draws on: the spooler's selected
// printer through Qt printing.
std::unique_ptr<IGraphicsPrinter> MakeGraphicsPrinter();

}  // namespace nota
