// The main window's datasets and data sources, kept apart from the window
// so that the sale operations run on them without a display. Everything
// works on the data module's connection.
#pragma once

#include "core/text.h"
#include "db/datasets.h"

namespace nota {

class TDM;

class TSaleDatasets {
public:
    explicit TSaleDatasets(TDM& dm);
    ~TSaleDatasets();
    TSaleDatasets(const TSaleDatasets&) = delete;
    TSaleDatasets& operator=(const TSaleDatasets&) = delete;

    // Closing the window: the datasets go inactive in this order
    // (MyProduto stays as it is).
    void DeactivateForClose();

    TDM& DM;

    TMyQuery MySaida;       // the sales found
    TMyQuery MyItensSaida;  // items of the loaded sale, with the calculated Total
    TMyQuery MyReceber;     // its installments
    TMyQuery MyCaixa;       // its cash-book entries
    TMyQuery MyProduto;     // the product of the current item
    TMyQuery QryTotalSaida;
    TMyQuery MyCancelNota;
    TMyQuery MyLog;

    TMyDataSource dssaida, dsItensSaida, dsReceber, dsCaxia, MyDsProduto;
    TMyDataSource dsTotalSaida, dsCancelNota, dsLog;
};

// NomeUsuario: the operator's name, set once when the main window is
// created and kept for the life of the process.
const AnsiString& NomeUsuario();
void SetNomeUsuario(const AnsiString& name);

// The main window's caption: the fixed first piece, then the operator,
// store, database and server joined by " - ".
AnsiString ComposeCaption(const AnsiString& operador, const AnsiString& loja, const AnsiString& banco,
                          const AnsiString& servidor);

}  // namespace nota
