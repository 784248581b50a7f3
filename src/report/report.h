// Public header of the banded report engine: reports with bands and groups,
// printable controls, the expression evaluator, the page store and its
// replay to a painter or a PDF.
#pragma once

#include "report/band_report.h"
#include "report/bands.h"
#include "report/controls.h"
#include "report/environment.h"
#include "report/evaluator.h"
#include "report/page_painter.h"
#include "report/page_store.h"
