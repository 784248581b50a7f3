/*
 * Picks a printer model by searching an upper-cased copy of the name for fixed words, in a set
 * order. The first word found decides, and a name holding none keeps the model passed in.
 */
#include "textprint/setup_rules.h"

namespace nota {

TModelo ModeloPelaImpressora(const AnsiString& printerName, TModelo current) {
    AnsiString name = printerName;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto has = [&](const char* utf8Word) { return name.find(Ansi(utf8Word)) != AnsiString::npos; };
    if (has("EPSON")) return TModelo::Epson;
    if (has("GRAFIX") || has("GENERIC") || has("GENÉRICO") || has("GENéRICO")) return TModelo::Epson;
    if (has("GENERICO")) return TModelo::Epson;
    if (has("RIMA") || has("EMILIA")) return TModelo::Rima;
    // HP is only two letters, so it matches inside any longer word; a name that also holds an
    // earlier rule's word gets that earlier model.
    if (has("HP") || has("DESKJET")) return TModelo::HP;
    if (has("GRAFICO") || has("GRÁFICO")) return TModelo::Grafico;
    if (has("PERSONAL") || has("ESPECIAL")) return TModelo::Personalizado;
    return current;
}

}  // namespace nota
