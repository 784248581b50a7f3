// Paper sizes by name, in millimetres (portrait), as printer drivers know them.
#include "report/band_report.h"

namespace nota {

bool PaperDimensions(TRptPaperSize size, double& widthMm, double& lengthMm) {
    struct Dim {
        double w, l;
    };
    static const Dim table[] = {
        {210, 297},       // Default: the usual paper here
        {215.9, 279.4},   // Letter
        {215.9, 279.4},   // LetterSmall
        {279.4, 431.8},   // Tabloid
        {431.8, 279.4},   // Ledger
        {215.9, 355.6},   // Legal
        {139.7, 215.9},   // Statement
        {184.15, 266.7},  // Executive
        {297, 420},       // A3
        {210, 297},       // A4
        {210, 297},       // A4Small
        {148, 210},       // A5
        {250, 353},       // B4
        {182, 257},       // B5
        {215.9, 330.2},   // Folio
        {215, 275},       // Quarto
        {254, 355.6},     // 10x14
        {279.4, 431.8},   // 11x17
        {215.9, 279.4},   // Note
        {98.4, 225.4},    // Env9
        {104.8, 241.3},   // Env10
        {114.3, 263.5},   // Env11
        {120.65, 279.4},  // Env12
        {127, 292.1},     // Env14
        {431.8, 558.8},   // CSheet
        {558.8, 863.6},   // DSheet
        {863.6, 1117.6},  // ESheet
        {110, 220},       // EnvDL
        {162, 229},       // EnvC5
        {324, 458},       // EnvC3
        {229, 324},       // EnvC4
        {114, 162},       // EnvC6
        {114, 229},       // EnvC65
        {250, 353},       // EnvB4
        {176, 250},       // EnvB5
        {176, 125},       // EnvB6
        {110, 230},       // EnvItaly
        {98.4, 190.5},    // EnvMonarch
        {92.1, 165.1},    // EnvPersonal
        {377.8, 279.4},   // FanfoldUSStd
        {215.9, 304.8},   // FanfoldGerStd
        {215.9, 330.2},   // FanfoldGerLegal
        {250, 353},       // B4ISO
        {100, 148},       // PostcardJap
        {228.6, 279.4},   // 9x11
        {254, 279.4},     // 10x11
        {381, 279.4},     // 15x11
        {220, 220},       // EnvInvite
        {0, 0},           // Reserved1
        {0, 0},           // Reserved2
        {241.3, 304.8},   // LetterExtra
        {241.3, 381},     // LegalExtra
        {304.8, 457.2},   // TabloidExtra
        {235.5, 322.3},   // A4Extra
        {215.9, 279.4},   // LetterTrans
        {210, 297},       // A4Trans
        {241.3, 304.8},   // LetterExtraTrans
        {227, 356},       // SuperASuperAA4
        {305, 487},       // SuperBSuperBA3
        {215.9, 322.3},   // LetterPlus
        {210, 330},       // A4Plus
        {148, 210},       // A5Trans
        {182, 257},       // B5Trans
        {322, 445},       // A3Extra
        {174, 235},       // A5Extra
        {201, 276},       // B5Extra
        {420, 594},       // A2
        {297, 420},       // A3Trans
        {322, 445},       // A3ExtraTrans
    };
    auto index = static_cast<size_t>(size);
    if (index >= sizeof(table) / sizeof(table[0]) || table[index].w == 0) return false;
    widthMm = table[index].w;
    lengthMm = table[index].l;
    return true;
}

}  // namespace nota
