// The data module DM: the one database connection every dataset of the
// module works on, and the shared tables. Building it opens nothing; its
// creation handler (DataModuleCreate) loads the settings into the
// application's context, opens the connection and reads the two tables the
// program needs from the start.
#pragma once

#include <string>

#include "core/text.h"
#include "db/db.h"
#include "db/datasets.h"

namespace nota {

class TAppContext;

class TDM {
public:
    // `app`: where the settings are loaded into and the datasets find the
    // operator and the dialogs; it outlives the module. `settingsPath`: the
    // Admin.ini to load; empty for the one beside the executable.
    explicit TDM(TAppContext& app, std::string settingsPath = {});
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The creation handler. Raises what the connection or a table raises;
    // the caller reports it and start-up goes on. Settings that cannot be
    // used raise EAdminSettingsError before anything is sent to a server:
    // there is no login to try.
    void DataModuleCreate();

    // The handler's three steps, for a start-up that keeps a window alive
    // while the login runs: the settings read into the connection (quick),
    // the login (up to the connection's time-out, and callable from another
    // thread while nothing else touches the module), then the two tables.
    void LoadSettings();
    void OpenConnection();
    void OpenTables();

    // The store's name: Nome of tbConfiguracao's current row, "" while the
    // table is closed or empty.
    AnsiString StoreName() const;

    TAppContext& App;

    // Declared first, so that it outlives the datasets that use it.
    TMyConnection MyConnection1;
    // The suite's store connection: declared, never configured or opened.
    TMyConnection MyLoja;

    TMyTable tbsetup_i, tbGrupo, tbSubGrupo, tbConfiguracao, tbCliente, tbFornecedor, tbProduto, tbPermissoes;
    TMyDataSource dssetup_i, dsGrupo, dsSubGrupo, dsConfiguracao, dsCliente, dsFornecedor, dsProduto, dsPermissoes;

private:
    std::string settingsPath_;
};

}  // namespace nota
