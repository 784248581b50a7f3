/*
 * Declares, as constant data, the persistent fields of every dataset the module uses, and ties
 * each list to the component that owns it. Small constexpr helpers build each FieldDecl. The
 * per-table arrays live in an anonymous namespace, and the exported DatasetDecl objects hold spans
 * over them with an owner, component and table name. AllDatasets gathers the eighteen
 * declarations, FindDataset picks one by owner and component name, and FindField scans a
 * declaration's fields by name. Nothing here is mutable, so the lookups need no order of calls.
 */
#include "app/schema_fields.h"

#include <iterator>

#include "core/text.h"

namespace nota::schema {
namespace {

// Display mask shared by the sale header's Valor, Total and Parcela, the installments' Valor,
// Total and TotalPg, and the items' Qt and Preco; a field declared without it keeps an empty
// display_format.
constexpr std::string_view kMoneyMask = "#,##0.00";

// Every helper below goes through this one, so each field starts with auto_increment false, size
// 0, no display format and FieldOrigin::Column unless an argument says otherwise; the braces
// follow FieldDecl's member order, so adding or reordering a member there must be matched here.
constexpr FieldDecl Field(std::string_view name, FieldKind kind, int size = 0, std::string_view display_format = {},
                          FieldOrigin origin = FieldOrigin::Column) {
    return {name, kind, size, false, display_format, origin};
}
// An auto-increment key built here is always an Integer of size 0; the flag is set after
// construction because Field takes no parameter for it.
constexpr FieldDecl AutoInc(std::string_view name) {
    FieldDecl f = Field(name, FieldKind::Integer);
    f.auto_increment = true;
    return f;
}
// One-argument shorthands for the kinds that take neither a width nor a mask; a Currency field, or
// one whose origin is not Column, has to be written with Field directly, as kItensSaidaFields and
// kTotalSaidaFields do.
constexpr FieldDecl Integer(std::string_view name) { return Field(name, FieldKind::Integer); }
constexpr FieldDecl Smallint(std::string_view name) { return Field(name, FieldKind::Smallint); }
constexpr FieldDecl Word(std::string_view name) { return Field(name, FieldKind::Word); }
// The only shorthand that forwards a display format; leaving it out gives an empty mask, which
// FieldDecl reads as no format.
constexpr FieldDecl Float(std::string_view name, std::string_view display_format = {}) {
    return Field(name, FieldKind::Float, 0, display_format);
}
// The width is the declared column width, for example 50 for the sale header's Cliente; nothing
// here checks it against the table.
constexpr FieldDecl String(std::string_view name, int size) { return Field(name, FieldKind::String, size); }
constexpr FieldDecl Date(std::string_view name) { return Field(name, FieldKind::Date); }
constexpr FieldDecl DateTime(std::string_view name) { return Field(name, FieldKind::DateTime); }
constexpr FieldDecl Memo(std::string_view name) { return Field(name, FieldKind::Memo); }
constexpr FieldDecl Blob(std::string_view name) { return Field(name, FieldKind::Blob); }

// ---- saida, the sale header ----
constexpr FieldDecl kSaidaFields[] = {
    AutoInc("Codigonota"),
    Float("Notafiscal"),
    String("Ncartao", 16),
    String("Tel1", 15),
    Date("Data"),
    String("Fechada", 1),
    String("Tipo", 1),
    Float("CodigoFilial"),
    Date("DataVenc"),
    Date("DataPag"),
    Float("CodigoFuncionario"),
    Float("CodigoFunc01"),
    Float("Codigocliente"),
    String("Cliente", 50),
    String("Controle", 6),
    Float("Valor", kMoneyMask),
    Float("Total", kMoneyMask),
    String("Condicao", 25),
    Date("DataNascimento"),
    Float("Parcela", kMoneyMask),
    Float("Codigocartao"),
    String("Nomecartao", 50),
    String("Ro", 15),
    String("Numero", 15),
    Float("Codigoparcela"),
    String("Descparcela", 30),
    Smallint("Quantidade"),
    String("Aplicacao", 15),
    Float("Comissao"),
    Memo("Obs"),
    String("tipopagamento", 35),
    Integer("nfce"),
    Float("desconto"),
    String("tipodesconto", 35),
};

// ---- itenssaida, the items of a sale ----
constexpr FieldDecl kItensSaidaFields[] = {
    AutoInc("Contador"),
    Float("Codigonota"),
    String("Ncartao", 16),
    String("Tel1", 15),
    Float("Codigoproduto"),
    String("Produto", 50),
    Float("CodigoGrupo"),
    String("Grupo", 50),
    Float("CodigoParcela"),
    String("DescParcela", 50),
    Float("CodigoGrife"),
    String("Grife", 50),
    Float("Qt", kMoneyMask),
    Float("Preco", kMoneyMask),
    Float("PrecoCusto"),
    Float("CodigoFuncionario"),
    Float("CodigoFunc01"),
    Float("Codigocliente"),
    String("Controle", 6),
    String("Cliente", 50),
    Date("Data"),
    String("Tipo", 1),
    String("Placa", 8),
    Memo("Obs"),
    Float("Comissao"),
    String("Aplicacao", 25),
    Integer("nfce"),
    // Preco times Qt of the row, computed when the row is fetched.
    Field("Total", FieldKind::Currency, 0, {}, FieldOrigin::Calculated),
};

// ---- receber, the installments (receivables) of a sale ----
constexpr FieldDecl kReceberFields[] = {
    AutoInc("Controle"),
    String("CodigoNota", 10),
    String("Contro", 6),
    String("Cont", 10),
    String("Ncartao", 16),
    Float("CodigoCliente"),
    String("Nome", 50),
    Float("CodigoFilial"),
    Float("CodigoParcela"),
    String("DescParcela", 50),
    String("Controles", 8),
    String("iCodTitulotlan", 8),
    Smallint("bdeParcelatlan"),
    Smallint("bateParcelatlan"),
    Date("DataEmissao"),
    Date("DataVenc"),
    Date("DataQuitacao"),
    Date("dInativotLan"),
    Date("Data1carta"),
    Date("Data2carta"),
    Word("Carta01"),
    Word("Carta02"),
    Float("Desconto"),
    Float("sValJurostlan"),
    Float("sValDescontotlan"),
    Word("Cartorio"),
    String("Condicao", 10),
    Float("Diferenca"),
    Memo("Obs"),
    String("Tipo", 1),
    String("Fechada", 1),
    String("Opcao", 15),
    String("Opcaovenda", 25),
    String("OpcaoJuros", 1),
    Float("Valor", kMoneyMask),
    Float("Total", kMoneyMask),
    Float("TotalPg", kMoneyMask),
    Date("DataNascimento"),
    Float("Codigocartao"),
    String("Nomecartao", 50),
    String("Numero", 15),
    String("Condicaovenda", 15),
    String("Impinvativo", 1),
    Word("Boinativo"),
    Float("CodigoFuncionario"),
    String("NomeFuncionario", 50),
    Float("Comissao"),
    String("Pago", 1),
    String("Ro", 20),
    String("Banco", 20),
    String("Conta", 20),
    String("Agencia", 4),
    String("NumeroCheque", 20),
    Date("Datavecimento"),
    String("Titular", 50),
    Float("ValorOperacao"),
    Date("DataEmi"),
    String("TipoRecebimento", 20),
    String("Aplicacao", 25),
    Integer("nfce"),
};

// ---- caixa, the cash-book entries of a sale ----
constexpr FieldDecl kCaixaFields[] = {
    AutoInc("Controle"),        String("CodigoNota", 10), Float("CodigoCliente"),
    Float("CodigoFuncionario"), String("Descricao", 50),  Date("Data"),
    Float("Credito"),           Float("Debito"),          String("Opcao", 1),
    String("Tipo", 10),         String("Usuario", 50),    String("Tp", 1),
    String("Condicao", 25),     String("Hora", 10),       String("Turno", 1),
    String("Numero", 15),       Integer("nfce"),
};

// ---- produto as the main window's product detail declares it ----
constexpr FieldDecl kMyProdutoFields[] = {
    String("CodigoAntigo", 10),
    String("Descricao", 60),
    String("Referencia", 25),
    Smallint("bCodPromocao"),
    Float("CodigoFornecedor"),
    String("NomeFornecedor", 50),
    Float("CodigoGrupo"),
    String("Descricaogrupo", 50),
    Float("CodigoGrife"),
    String("DescricaoGrife", 50),
    Float("Estminimo"),
    Float("QtMinima"),
    Float("Quantidade"),
    Float("PrecoCusto"),
    Float("PrecoCompra"),
    Float("bPercIPItPrd"),
    Float("bPercICMStPrd"),
    Float("bPercFretetPrd"),
    Float("bPercDivtPrd"),
    Float("bPercReajtPrd"),
    Float("PrecoVenda"),
    Smallint("bControlaEstoquetPrd"),
    Float("Fator"),
    Float("Preco"),
    Float("IEstMAximoTprd"),
    Memo("Aplicacao"),
    Float("CodigoSubGrupo"),
    String("DescricaosubGrupo", 50),
    AutoInc("controle"),
    Float("CodigoProduto"),
};

// ---- produto as the data module declares it: wider Descricao, fiscal columns ----
constexpr FieldDecl kTbProdutoFields[] = {
    String("CodigoAntigo", 10),
    String("Descricao", 100),
    String("Referencia", 25),
    Smallint("bCodPromocao"),
    Float("CodigoFornecedor"),
    String("NomeFornecedor", 50),
    Float("CodigoGrupo"),
    String("Descricaogrupo", 50),
    Float("CodigoGrife"),
    String("DescricaoGrife", 50),
    Float("Estminimo"),
    Float("QtMinima"),
    Float("PrecoCusto"),
    Float("PrecoCompra"),
    Float("bPercIPItPrd"),
    Float("bPercICMStPrd"),
    Float("bPercFretetPrd"),
    Float("bPercDivtPrd"),
    Float("bPercReajtPrd"),
    Float("PrecoVenda"),
    Smallint("bControlaEstoquetPrd"),
    Float("Fator"),
    Float("Quantidade"),
    Float("Preco"),
    Float("IEstMAximoTprd"),
    Memo("Aplicacao"),
    Float("CodigoSubGrupo"),
    String("DescricaosubGrupo", 50),
    AutoInc("controle"),
    Float("CodigoProduto"),
    String("codalq", 10),
    String("codbarra", 15),
    Float("desalq"),
    Float("Qfiscal"),
    String("descricaoalq", 50),
    String("un", 6),
    Float("quantidadenaofiscal"),
};

// ---- configuracao, the store's identity ----
// The report form's list. The data module declares the same without Numero,
// which therefore stays last here.
constexpr FieldDecl kConfiguracaoFields[] = {
    AutoInc("Controle"),  String("Nome", 50),  String("Endereco", 50), String("Bairro", 40),
    String("Cidade", 40), String("Estado", 2), String("Cep", 8),       String("Tel1", 15),
    String("Tel2", 15),   String("Fax", 15),   String("Email", 50),    String("Setor", 50),
    String("Cpf", 14),    String("Cnpj", 15),  String("Insc", 15),     String("Numero", 4),
};
// Drops the last element, so the data module's tbConfiguracao gets 15 fields where the report
// form's gets all 16; this takes out Numero only while Numero stays the final entry of
// kConfiguracaoFields, and a field appended after it would be dropped instead.
constexpr std::span<const FieldDecl> kConfiguracaoWithoutNumero =
    std::span(kConfiguracaoFields).first(std::size(kConfiguracaoFields) - 1);

// ---- setup_i ----
constexpr FieldDecl kSetupIFields[] = {
    AutoInc("Codigo"), String("USUARIO", 15), String("SENHA", 15), String("CODFUN", 3), String("CLI", 8),
    String("FOR_", 8), String("FUN", 8),      String("DEP", 8),    String("FIL", 8),    String("REC", 8),
    String("SUB", 8),  String("GRU", 8),      String("GRI", 8),    String("ORC", 8),    String("ENT", 8),
    String("PRO", 8),  String("TRF", 8),      String("CMO", 8),    String("BAI", 8),    String("CMOC", 8),
    String("TCO", 8),  String("CAI", 8),      String("CPG", 8),    String("CHQ", 8),    String("TSF", 8),
    String("TFS", 8),  String("RFS", 8),      String("UTI", 8),
};

// ---- cliente ----
constexpr FieldDecl kClienteFields[] = {
    AutoInc("Contador"),
    Float("Codigocliente"),
    String("Controle", 6),
    Date("DtPrimeiraCompra"),
    Date("Datacompra"),
    Smallint("iCodTipotCliFor"),
    String("Nome", 40),
    Smallint("bCodECtCliFor"),
    Smallint("DataNascimento"),
    Date("Datanasc"),
    Date("Cadastro"),
    String("Cgc", 25),
    String("Cpf", 14),
    String("Rg", 15),
    String("Mae", 40),
    String("Pai", 40),
    String("Conjuge", 40),
    String("Endereco", 40),
    String("Numero", 10),
    String("Complemento", 25),
    String("Tel1", 15),
    String("Tel2", 15),
    String("Bairro", 30),
    String("Cidade", 30),
    String("Estado", 2),
    String("Empresa", 40),
    String("IEmpresaTempotCliFor", 15),
    String("Cargo", 15),
    Float("Salario"),
    String("EnderecoEmpresa", 40),
    Smallint("NumeroEmpresa"),
    String("ComplemetoEndEmpresa", 25),
    String("TelefoneEmpresa", 11),
    String("Cep", 10),
    String("BairroEmpresa", 30),
    String("CidadeEmpresa", 30),
    String("EstadoEmpresa", 2),
    String("CarteiraProfissional", 14),
    String("TelefoneContato", 11),
    String("strResidenciaTempotclifor", 15),
    Memo("Obs"),
    DateTime("dtCartaDebito"),
    String("Email", 50),
    Blob("Foto"),
    String("Estcivil", 1),
    String("Sexo", 1),
    String("Negativado", 1),
    String("Dia", 2),
    String("Mes", 2),
    String("Ano", 4),
    String("Tipovenda", 20),
    String("apelido", 35),
    Float("limitecompra"),
    Date("datainativoparcela"),
    String("caminho", 20),
    Float("codigofilial"),
    Integer("codigocidade"),
    String("situcaocadastro", 20),
    String("comprovante", 70),
    String("datainscricao", 25),
    String("IE", 14),
    Integer("TipoContribuinte"),
};

// ---- grupo, subgrupo ----
constexpr FieldDecl kGrupoFields[] = {
    AutoInc("CodigoGrupo"), String("Descricao", 45), String("cfop", 4), String("ncm", 8),
    String("cest", 7),      String("csosn", 4),      String("cst", 4),
};
// Here the auto-increment key is Controle and CodigoSubGrupo is a plain Float, whereas in
// kGrupoFields CodigoGrupo itself is the auto-increment key.
constexpr FieldDecl kSubGrupoFields[] = {
    AutoInc("Controle"),
    Float("CodigoSubGrupo"),
    String("DescricaoSubGrupo", 50),
};

// ---- fornecedor ----
constexpr FieldDecl kFornecedorFields[] = {
    AutoInc("CodigoFornecedor"),
    Float("Controle"),
    Date("DtPrimeiraCompra"),
    Float("CodigoTipo"),
    String("Nome", 50),
    Smallint("bCodECtCliFor"),
    String("strNascimentotCliFor", 8),
    String("Cgc", 25),
    String("Cpf", 14),
    String("strNomeMaetCliFor", 40),
    String("strNomePaitCliFor", 40),
    String("strNomeConjugetCliFor", 40),
    String("Endereco", 40),
    String("Numero", 10),
    String("ICompletCliFor", 25),
    String("Telefone1", 15),
    String("Cep", 8),
    String("Bairro", 30),
    String("Cidade", 30),
    String("Estado", 2),
    String("strEmpresatCliFor", 40),
    String("IEmpresaTempotCliFor", 15),
    String("strEmpresaCargotCliFor", 15),
    Float("sSalariotCliFor"),
    String("strEmpresaEnderecotCliFor", 40),
    Smallint("IEmpresaCodNumerotCliFor"),
    String("IEmpresaCompletCliFor", 25),
    String("Telefone2", 15),
    String("strEmpresaCeptCliFor", 8),
    String("strEmpresaBairrotCliFor", 30),
    String("strEmpresaCidadetCliFor", 30),
    String("strEmpresaUftCliFor", 2),
    String("strcodCarteiraProftclifor", 14),
    String("Telcontato", 15),
    String("strResidenciaTempotclifor", 15),
    Memo("Obs"),
    Date("dtCartaDebito"),
    String("Tipo", 1),
    Float("CodigoSubGrupo"),
    String("DescricaoSubgrupo", 50),
    String("ie", 15),
    String("rg", 18),
    Float("codigogerencial"),
    String("gerencial", 50),
    String("Tipos", 50),
};

// ---- permissoes ----
constexpr FieldDecl kPermissoesFields[] = {
    String("Login", 15),
    String("Menu", 50),
    String("Caption", 50),
    String("Status", 1),
};

// ---- cancelnota, the suite's record of cancelled items ----
constexpr FieldDecl kCancelNotaFields[] = {
    AutoInc("Contador"),
    Float("Codigonota"),
    Float("Codigoproduto"),
    String("Produto", 50),
    Float("Qt"),
    Float("Preco"),
    Float("CodigoFuncionario"),
    Float("Codigocliente"),
    String("Cliente", 50),
    Date("Data"),
    Date("Deletado"),
    String("Tipo", 1),
    String("Operacao", 15),
    String("Hora", 10),
    String("Usuario", 50),
    String("Condicao", 30),
};

// ---- log, the suite's audit log ----
constexpr FieldDecl kLogFields[] = {
    AutoInc("Contador"),        String("Controle", 15), String("Codigonota", 15),   Date("Datainclusao"),
    String("Horainclusao", 8),  Float("CodigoCliente"), String("NomeCliente", 50),  Date("Dataalteracao"),
    String("Horaalteracao", 8), Date("Datadelecao"),    String("Horadeletado", 8),  Date("DataOperacao"),
    Date("DataEmissao"),        Float("CodigoLocal"),   Float("CodigoMesa"),        Float("CodigoProduto"),
    String("Usuario", 30),      String("Turno", 1),     Float("CodigoFuncionario"), String("NomeFuncionario", 50),
    String("Operacao", 30),     String("Tabela", 30),   Float("Totalnota"),
};

// ---- the A4 report's items query ----
constexpr std::string_view kReportMask = "#,#0.00";
// The report's own mask differs from kMoneyMask, and produto is 100 wide against 50 in
// kItensSaidaFields; the lower-case names still match the capitalised ones elsewhere because
// FindField compares names without regard to case.
constexpr FieldDecl kVendaGrupoFields[] = {
    Float("codigonota"),    Date("data"),           Float("codigocliente"),   String("cliente", 50),
    Float("codigoproduto"), String("produto", 100), Float("qt", kReportMask), Float("preco", kReportMask),
};

// ---- item totals per sale (declared, never opened) ----
constexpr FieldDecl kTotalSaidaFields[] = {
    Float("Codigonota"),
    Field("Total", FieldKind::Currency, 0, {}, FieldOrigin::Expression),
};

}  // namespace

// constinit makes each declaration constant-initialized, so code running in another file's static
// initializers can read it without depending on initialization order; the spans point into the
// arrays above, which have static storage and outlive every caller.
constinit const DatasetDecl kMySaida{"CancelamentoNota", "MySaida", "saida", kSaidaFields};
constinit const DatasetDecl kMyItensSaida{"CancelamentoNota", "MyItensSaida", "itenssaida", kItensSaidaFields};
constinit const DatasetDecl kMyReceber{"CancelamentoNota", "MyReceber", "receber", kReceberFields};
constinit const DatasetDecl kMyCaixa{"CancelamentoNota", "MyCaixa", "caixa", kCaixaFields};
constinit const DatasetDecl kMyProduto{"CancelamentoNota", "MyProduto", "produto", kMyProdutoFields};
// Reads itenssaida but declares only Codigonota and an Expression total, so its Total comes from
// the statement and not from a table column.
constinit const DatasetDecl kQryTotalSaida{"CancelamentoNota", "QryTotalSaida", "itenssaida", kTotalSaidaFields};
constinit const DatasetDecl kMyCancelNota{"CancelamentoNota", "MyCancelNota", "cancelnota", kCancelNotaFields};
constinit const DatasetDecl kMyLog{"CancelamentoNota", "MyLog", "log", kLogFields};

// The data module reads configuracao without Numero; see kConfiguracaoWithoutNumero for why its
// order matters.
constinit const DatasetDecl kTbConfiguracao{"DM", "tbConfiguracao", "configuracao", kConfiguracaoWithoutNumero};
constinit const DatasetDecl kTbSetupI{"DM", "tbsetup_i", "setup_i", kSetupIFields};
constinit const DatasetDecl kTbCliente{"DM", "tbCliente", "cliente", kClienteFields};
// Same table as kMyProduto under another owner, with Descricao 100 wide instead of 60, Quantidade
// after Fator rather than after QtMinima, and fiscal columns appended; code that paired the two
// lists by position instead of by name would match the wrong fields.
constinit const DatasetDecl kTbProduto{"DM", "tbProduto", "produto", kTbProdutoFields};
constinit const DatasetDecl kTbGrupo{"DM", "tbGrupo", "grupo", kGrupoFields};
constinit const DatasetDecl kTbSubGrupo{"DM", "tbSubGrupo", "subgrupo", kSubGrupoFields};
constinit const DatasetDecl kTbFornecedor{"DM", "tbFornecedor", "fornecedor", kFornecedorFields};
constinit const DatasetDecl kTbPermissoes{"DM", "tbPermissoes", "permissoes", kPermissoesFields};

// A third reader of itenssaida, besides kMyItensSaida and kQryTotalSaida, with a reduced list of
// its own.
constinit const DatasetDecl kVendaGrupo{"RptVendaA4", "VendaGrupo", "itenssaida", kVendaGrupoFields};
// Shares the component name tbConfiguracao with kTbConfiguracao; only the owner tells the two
// apart, which is why FindDataset needs both names.
constinit const DatasetDecl kRptTbConfiguracao{"RptVendaA4", "tbConfiguracao", "configuracao", kConfiguracaoFields};

// Returns a span over a function-local static constexpr array, so the span and its pointers stay
// valid for the whole run, and every call yields the same eighteen entries in the same order: the
// eight main-window datasets, the eight data-module tables, then the two report datasets.
std::span<const DatasetDecl* const> AllDatasets() {
    // A declaration added to the header must also be listed here, or AllDatasets will not return
    // it and FindDataset will not find it.
    static constexpr const DatasetDecl* kAll[] = {
        &kMySaida,      &kMyItensSaida, &kMyReceber,      &kMyCaixa,      &kMyProduto,  &kQryTotalSaida,
        &kMyCancelNota, &kMyLog,        &kTbConfiguracao, &kTbSetupI,     &kTbCliente,  &kTbProduto,
        &kTbGrupo,      &kTbSubGrupo,   &kTbFornecedor,   &kTbPermissoes, &kVendaGrupo, &kRptTbConfiguracao,
    };
    return kAll;
}

// Linear scan in AllDatasets order with == on string_view, so case counts: ("DM",
// "tbconfiguracao") gives nullptr, while ("RptVendaA4", "tbConfiguracao") gives kRptTbConfiguracao
// and not the data module's declaration.
const DatasetDecl* FindDataset(std::string_view owner, std::string_view dataset) {
    for (const DatasetDecl* d : AllDatasets()) {
        // Each owner and component pair appears once in the list, so the first match is the only
        // one.
        if (d->owner == owner && d->dataset == dataset) return d;
    }
    // Both an unknown owner and an unknown component end here; callers must check for nullptr
    // before use.
    return nullptr;
}

// Walks the fields in declared order and returns a pointer into the static array, which stays
// valid for the whole run; FindField(kVendaGrupo, "Produto") returns the produto entry. A dataset
// with no fields, or a name it does not declare, gives nullptr.
const FieldDecl* FindField(const DatasetDecl& dataset, std::string_view name) {
    for (const FieldDecl& f : dataset.fields) {
        // If two fields of one dataset ever differed only in case, the earlier one would always be
        // returned.
        if (SameText(f.name, name)) return &f;
    }
    return nullptr;
}

}  // namespace nota::schema
