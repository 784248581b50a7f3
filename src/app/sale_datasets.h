// The main window's datasets and data sources, kept apart from the window
// so that the sale operations run on them without a display. Everything
// works on the data module's connection.
#pragma once

#include <optional>
#include <string_view>

#include "core/text.h"
#include "db/datasets.h"

namespace nota {

class TAppContext;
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
    TAppContext& App;  // the data module's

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

    // The number of the sale whose items, installments and cash-book
    // entries are loaded; empty when none are. The actions act on this sale
    // only, so that a moved sale list never mixes two sales.
    AnsiString LoadedSale;
    // What the loaded details held when they were read (loaded_sale.h):
    // an action re-reads them under lock and goes on only if they agree.
    AnsiString LoadedDetails;
    // The detail statements as they decide which rows belong to the sale,
    // without the hints that let the server read a key instead of every row
    // (items, installments, cash-book entries). The locking re-read adds its
    // own narrowing to these: a hint such as "codigonota < '1'" would lock
    // the first row past its range, another register's sale.
    AnsiString DetailMembership[3];
    // Whether the details were selected the customer search's way (the sale
    // number as a text) rather than the number search's.
    bool DetailsByName = false;
    // True while an action writes or reads the lists back: the sale list's
    // cursor moves then, and the details must not follow it.
    bool ActionRunning = false;

    // Typed text as a LIKE pattern this server matches literally, apart
    // from the % and _ wildcards (asks the session's sql_mode once).
    AnsiString Quote(std::string_view typed);
    // Whether every table the sale actions write to takes part in
    // transactions (asked once per run).
    bool TablesSupportTransactions();
    // Set once the log has said that the writes run step by step.
    bool StepByStepLogged = false;

private:
    std::optional<bool> backslashEscapes_;
    std::optional<bool> transactional_;
};

// The main window's caption: the fixed first piece, then the operator,
// store, database and server joined by " - ".
AnsiString ComposeCaption(const AnsiString& operador, const AnsiString& loja, const AnsiString& banco,
                          const AnsiString& servidor);

}  // namespace nota
