// Public header of the text print engine.
#pragma once

#include "textprint/control_codes.h"
#include "textprint/page_canvas.h"
#include "textprint/printers.h"
#include "textprint/rtx_format.h"
#include "textprint/setup_rules.h"
#include "textprint/text_printer.h"
#include "textprint/text_printer_ui.h"
#include "textprint/types.h"
