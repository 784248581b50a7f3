// The setup dialog's rule that picks a printer model from a printer's name,
// kept apart from the window so it runs without a display.
#pragma once

#include "textprint/types.h"

namespace nota {

// The first rule whose word appears in the name, upper-cased letter by letter
// for a..z only (so "Genérico" keeps its é and matches "GENéRICO"):
// EPSON, GRAFIX, GENERIC, GENÉRICO, GENéRICO, GENERICO -> Epson;
// RIMA, EMILIA -> Rima; HP, DESKJET -> HP; GRAFICO, GRÁFICO -> Grafico;
// PERSONAL, ESPECIAL -> Personalizado; otherwise `current`.
TModelo ModeloPelaImpressora(const AnsiString& printerName, TModelo current);

}  // namespace nota
