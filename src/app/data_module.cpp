#include "app/data_module.h"

#include "app/app_context.h"
#include "app/dataset_fields.h"
#include "app/settings.h"

namespace nota {
namespace {

void SetUpTable(TMyTable& table, TMyDataSource& source, const schema::DatasetDecl& decl, TMyConnection& connection) {
    DeclareFields(table, decl);
    table.SetTableName(std::string(decl.table));
    table.SetConnection(&connection);
    source.SetDataSet(&table);
}

// The link settings every connection of the program follows.
void ApplyLinkSettings(TMyConnection& connection, const TAdminSettings& s) {
    // Asking for the certificate to be checked asks for TLS: there is no
    // certificate on a plain link, and silently going without would be worse.
    connection.Options.Protocol = s.DbTls || s.DbVerificar ? TMyProtocol::mpSSL : TMyProtocol::mpDefault;
    connection.SSLOptions.CA = s.DbCa;
    connection.SSLOptions.VerifyServerCert = s.DbVerificar;
    connection.SSLOptions.VerifyHost = s.DbVerificar;
    connection.SSLOptions.ServerPublicKeyFile = s.DbChave;
    // On a cluster of synchronous nodes every read waits until the node has
    // applied what other registers committed on other nodes before it: the
    // lists read again after a cancellation and the rows re-read under lock
    // before the stock goes back are never older than the last commit
    // anywhere. A node cut off from the cluster is passed over at login. On
    // a single server this only costs one query at login.
    connection.Options.ClusterSyncWait = 1;
}

}  // namespace

TDM::TDM(TAppContext& app, std::string settingsPath) : App(app), settingsPath_(std::move(settingsPath)) {
    // The design values; server, port, database and the credentials come
    // from the settings when the handler runs. No password is built in: a
    // connection opened before the settings are loaded gets none.
    MyConnection1.SetUsername(TAdminSettings::kBuiltInDbUser);
    MyConnection1.ConnectionTimeout = 120;
    MyConnection1.Pooling = true;
    MyConnection1.LoginPrompt = false;
    MyLoja.SetUsername(TAdminSettings::kBuiltInDbUser);
    MyLoja.ConnectionTimeout = 120;

    SetUpTable(tbsetup_i, dssetup_i, schema::kTbSetupI, MyConnection1);
    SetUpTable(tbGrupo, dsGrupo, schema::kTbGrupo, MyConnection1);
    SetUpTable(tbSubGrupo, dsSubGrupo, schema::kTbSubGrupo, MyConnection1);
    SetUpTable(tbConfiguracao, dsConfiguracao, schema::kTbConfiguracao, MyConnection1);
    SetUpTable(tbCliente, dsCliente, schema::kTbCliente, MyConnection1);
    SetUpTable(tbFornecedor, dsFornecedor, schema::kTbFornecedor, MyConnection1);
    tbFornecedor.SetIndexFieldNames("Nome");
    SetUpTable(tbProduto, dsProduto, schema::kTbProduto, MyConnection1);
    tbProduto.SetFilter("Ativo = 'S'");
    tbProduto.SetFilterOptions(foCaseInsensitive);
    SetUpTable(tbPermissoes, dsPermissoes, schema::kTbPermissoes, MyConnection1);
    tbPermissoes.SetMasterFields("Login");
    tbPermissoes.SetDetailFields("Login");
}

TDM::~TDM() = default;

void TDM::DataModuleCreate() {
    LoadSettings();
    OpenConnection();
    OpenTables();
}

void TDM::LoadSettings() {
    App.LoadSettings(settingsPath_.empty() ? DefaultAdminIniPath() : settingsPath_);
    const TAdminSettings& s = App.Settings();

    MyConnection1.Close();
    ApplyLinkSettings(MyConnection1, s);
    ApplyLinkSettings(MyLoja, s);
    MyConnection1.SetUsername(s.DbUsuario);
    MyConnection1.SetPassword(s.DbSenha);
    MyConnection1.SetPort(s.PortaServidor);
    MyConnection1.SetServer(s.Servidor);
    MyConnection1.SetDatabase(s.Banco);
}

void TDM::OpenConnection() { MyConnection1.Open(); }

void TDM::OpenTables() {
    tbConfiguracao.SetActive(true);
    tbsetup_i.SetActive(true);
}

AnsiString TDM::StoreName() const {
    if (!tbConfiguracao.Active()) return {};
    TField* nome = tbConfiguracao.FindField("Nome");
    return nome ? nome->AsString() : AnsiString{};
}

}  // namespace nota
