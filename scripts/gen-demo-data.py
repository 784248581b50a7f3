#!/usr/bin/env python3
"""Writes SQL that fills the retail tables with a believable store.

    gen-demo-data.py [--sales N] [--seed S] [--products N] [--customers N] > demo.sql

The output is deterministic: the same options give the same bytes. Text is
written in Windows-1252 bytes, so load it with the connection character set
latin1 (MariaDB's latin1 is Windows-1252), into a database made from
schema/*.sql:

    mariadb --default-character-set=latin1 loja < demo.sql

What the store looks like: a clothing and footwear shop with its
`configuracao` row, groups, sub-groups, suppliers, a few hundred products and
customers, and N sales numbered 1..N in date order. Each sale has items whose
Qt * Preco add up to the sale's Total; what the customer paid or owes adds up
to the same Total: a cash sale ("VENDA A VISTA" or "VENDA À VISTA") has one
cash-book credit, a sale on installments ("VENDA A PRAZO") has its
installments in `receber` and, when there was a down payment, a cash-book
credit for it, a card sale has the card operator's installments in `receber`.
Some sales carry an `nfce` number on the sale and every dependent row; some
were cancelled earlier, as this module does it: "CANCELADO", `cancelado` set,
items, installments and cash-book entries gone, the items recorded in
`cancelnota`. A discount is recorded on some sales for the receipt to show; it
is not taken off Total, as the receipt does not take it off either.

Rows are written as multi-row INSERTs as they are made, so a million sales
stream through in constant memory.
"""

import argparse
import datetime
import random
import sys
import unicodedata

MONEY = "{}.{:02d}"
END_DATE = datetime.date(2024, 12, 28)  # the last day with sales

STORE = {
    "Nome": "D'ÁVILA MODAS E CALÇADOS LTDA",
    "Endereco": "RUA DAS PALMEIRAS",
    "Numero": "1578",
    "Bairro": "JARDIM SÃO DIMAS",
    "Cidade": "SÃO JOSÉ DOS CAMPOS",
    "Estado": "SP",
    "Cep": "12245520",
    "Tel1": "(12)3921-4455",
    "Tel2": "(12)3921-4456",
    "Fax": "(12)3921-4457",
    "Email": "contato@davilamodas.example",
    "Setor": "VAREJO DE CONFECÇÕES",
    "Cpf": "",
    "Cnpj": "12345678000190",
    "Insc": "645123987110",
}

# (description, NCM code, unit, sizes, cost range in cents, sold by the metre)
GROUPS = [
    ("CAMISAS", "62052000", "UN", ["P", "M", "G", "GG"], (2500, 8000), False),
    ("CAMISETAS", "61091000", "UN", ["P", "M", "G", "GG", "XG"], (1200, 4000), False),
    ("CALÇAS", "62034200", "UN", ["36", "38", "40", "42", "44", "46", "48"], (4000, 12000), False),
    ("BERMUDAS", "62034300", "UN", ["38", "40", "42", "44", "46"], (2500, 6000), False),
    ("VESTIDOS", "62044200", "UN", ["P", "M", "G"], (4500, 15000), False),
    ("SAIAS", "62045200", "UN", ["P", "M", "G"], (2500, 7000), False),
    ("CALÇADOS", "64039990", "PAR", ["34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44"], (4000, 18000), False),
    ("MODA ÍNTIMA", "62121000", "UN", ["P", "M", "G"], (800, 3500), False),
    ("ACESSÓRIOS", "42022200", "UN", ["ÚNICO"], (1000, 9000), False),
    ("INFANTIL", "61112000", "UN", ["2", "4", "6", "8", "10", "12"], (1500, 5000), False),
    ("TECIDOS", "52085200", "M", ["1,40 M", "1,50 M"], (900, 3000), True),
]

ITEMS = {
    "CAMISAS": ["CAMISA POLO PIQUÊ", "CAMISA SOCIAL MANGA LONGA", "CAMISA XADREZ FLANELA", "CAMISA LINHO MANGA CURTA"],
    "CAMISETAS": ["CAMISETA BÁSICA GOLA REDONDA", "CAMISETA GOLA V", "REGATA CANELADA", "CAMISETA ESTAMPADA"],
    "CALÇAS": ["CALÇA JEANS SKINNY", "CALÇA JEANS RETA", "CALÇA DE SARJA", "CALÇA SOCIAL ALFAIATARIA", "CALÇA MOLETOM"],
    "BERMUDAS": ["BERMUDA JEANS", "BERMUDA DE SARJA", "BERMUDA TACTEL"],
    "VESTIDOS": ["VESTIDO MIDI FLORAL", "VESTIDO LONGO DE MALHA", "VESTIDO TUBINHO", "VESTIDO CHEMISE"],
    "SAIAS": ["SAIA JEANS", "SAIA PLISSADA", "SAIA LÁPIS"],
    "CALÇADOS": ["TÊNIS CASUAL", "TÊNIS DE CORRIDA", "SAPATO SOCIAL COURO", "SANDÁLIA RASTEIRA", "SAPATILHA", "BOTA CANO CURTO", "CHINELO"],
    "MODA ÍNTIMA": ["CUECA BOXER", "CALCINHA DE ALGODÃO", "SUTIÃ SEM BOJO", "MEIA SOQUETE KIT 3 PARES", "PIJAMA DE MALHA"],
    "ACESSÓRIOS": ["CINTO DE COURO", "BOLSA TIRACOLO", "CARTEIRA DE COURO", "BONÉ ABA CURVA", "ÓCULOS DE SOL", "LENÇO DE SEDA"],
    "INFANTIL": ["CONJUNTO MOLETOM INFANTIL", "VESTIDO INFANTIL", "BERMUDA INFANTIL", "MACACÃO DE BEBÊ"],
    "TECIDOS": ["TECIDO TRICOLINE ESTAMPADO", "TECIDO LINHO MISTO", "TECIDO CETIM", "TECIDO MALHA PENTEADA"],
}

SUBGROUPS = ["MASCULINO", "FEMININO", "INFANTIL", "UNISSEX"]
# The sub-groups (indexes above) a group's products fall in; others: (0, 1).
GROUP_SUBGROUPS = {"VESTIDOS": (1,), "SAIAS": (1,), "INFANTIL": (2,), "ACESSÓRIOS": (1, 3),
                   "TECIDOS": (3,), "CAMISETAS": (0, 1, 3)}
COLOURS = ["AZUL", "BRANCO", "PRETO", "VERMELHO", "VERDE-OLIVA", "CINZA MESCLA", "BEGE", "MARROM",
           "AMARELO", "ROSA", "AZUL-MARINHO", "VINHO", "CÁQUI", "GRAFITE"]
GRIFES = ["ESTAÇÃO VERÃO", "PÉ DE PANO", "MARÉ ALTA", "BOA VISTA JEANS", "SOL & MAR", "D'LUCCA",
          "CAMPEÃO", "TERRA BRASILIS", "ÁGUA DOCE", "SÃO JORGE TÊXTIL"]
LONG_NOTES = [" - COLEÇÃO OUTONO/INVERNO EDIÇÃO LIMITADA COM ACABAMENTO ESPECIAL E ETIQUETA BORDADA",
              " - LINHA PREMIUM, LAVAGEM ESPECIAL, AVIAMENTOS EM METAL ENVELHECIDO"]

SUPPLIERS = [
    ("TECELAGEM SANTA LUZIA LTDA", "AMERICANA", "SP"),
    ("CALÇADOS FRANCA INDÚSTRIA E COMÉRCIO", "FRANCA", "SP"),
    ("CONFECÇÕES D'ANGELO LTDA", "SÃO PAULO", "SP"),
    ("MALHARIA POMERODE S/A", "POMERODE", "SC"),
    ("JEANS & CIA INDÚSTRIA TÊXTIL", "TORITAMA", "PE"),
    ("COUROS DO SUL ARTEFATOS", "NOVO HAMBURGO", "RS"),
    ("LINHAS E AVIAMENTOS SÃO BENTO", "BLUMENAU", "SC"),
    ("MODA ÍNTIMA NOVA FRIBURGO LTDA", "NOVA FRIBURGO", "RJ"),
    ("ACESSÓRIOS CAMPO BELO EIRELI", "BELO HORIZONTE", "MG"),
    ("KIDS ARTE CONFECÇÕES", "APUCARANA", "PR"),
]

FIRST_NAMES = ["JOÃO", "JOSÉ", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUCAS", "LUÍS", "MARCOS",
               "ANDRÉ", "FÁBIO", "SEBASTIÃO", "VINÍCIUS", "JÚLIO", "RAFAEL", "MÁRIO", "CAUÃ", "CÉSAR", "ROGÉRIO",
               "MARIA", "ANA", "FRANCISCA", "ANTÔNIA", "ADRIANA", "JULIANA", "MÁRCIA", "FERNANDA", "PATRÍCIA",
               "ALINE", "SANDRA", "MÔNICA", "CÉLIA", "LÚCIA", "VITÓRIA", "BEATRIZ", "LETÍCIA", "CONCEIÇÃO",
               "INÊS", "HELENA", "GIOVANNA", "ÉRICA", "RAQUEL", "SÔNIA", "TÂNIA"]
MALE_FIRST = 20  # FIRST_NAMES[:20] are men's names
MIDDLE_NAMES_M = ["", "", "", "DA SILVA", "DE SOUZA", "DOS SANTOS", "HENRIQUE", "EDUARDO", "AUGUSTO"]
MIDDLE_NAMES_F = ["", "", "", "DA SILVA", "DE SOUZA", "APARECIDA", "DOS SANTOS", "CRISTINA", "DE FÁTIMA",
                  "LUÍSA", "DA CONCEIÇÃO"]
SURNAMES = ["SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA", "LIMA",
            "GOMES", "COSTA", "RIBEIRO", "MARTINS", "CARVALHO", "ARAÚJO", "GONÇALVES", "LOPES", "BARBOSA",
            "MAGALHÃES", "FALCÃO", "BRANDÃO", "D'ÁVILA", "D'ALMEIDA", "SANT'ANNA", "DALL'AGNOL",
            "D'ÁVILA NETO", "CONCEIÇÃO", "GUIMARÃES", "ASSUNÇÃO", "ROMÃO"]
STREETS = ["RUA SETE DE SETEMBRO", "AV. SÃO JOÃO", "RUA DAS ACÁCIAS", "RUA JOSÉ BONIFÁCIO",
           "AV. INDEPENDÊNCIA", "RUA DOM PEDRO II", "TRAVESSA D'AJUDA", "RUA PARAÍBA", "RUA SANT'ANA",
           "AV. NOVE DE JULHO", "RUA BARÃO DO RIO BRANCO", "ALAMEDA DOS IPÊS"]
DISTRICTS = ["CENTRO", "JARDIM SÃO DIMAS", "VILA EMA", "JARDIM APOLO", "BOSQUE DOS EUCALIPTOS",
             "SANTANA", "VILA INDUSTRIAL", "JARDIM SATÉLITE", "URBANOVA", "PARQUE INDUSTRIAL"]
CITIES = [("SÃO JOSÉ DOS CAMPOS", "SP", 3549904), ("JACAREÍ", "SP", 3524402), ("TAUBATÉ", "SP", 3554102),
          ("CAÇAPAVA", "SP", 3508504), ("PINDAMONHANGABA", "SP", 3538006), ("SÃO PAULO", "SP", 3550308)]
EMPLOYEES = ["MARIA APARECIDA", "JOSÉ CARLOS", "ANA LÚCIA", "PAULO CÉSAR", "FERNANDA D'ÁVILA",
             "RAFAEL ROMÃO", "JULIANA ASSUNÇÃO", "ANDRÉ FALCÃO"]
CARDS = [(1, "VISA"), (2, "MASTERCARD"), (3, "ELO"), (4, "HIPERCARD"), (5, "AMERICAN EXPRESS")]
NOTES = ["Cliente pediu troca de tamanho; volta na terça-feira.",
         "Embalar para presente.\r\nCartão: \"Feliz aniversário, D'Ávila!\"",
         "Entregar no endereço do trabalho.",
         "Ajuste de barra: 2 cm. Retirar após às 14h.",
         "Pagamento conferido pelo gerente."]
OBS_CLIENTE = ["Prefere contato por WhatsApp.", "Cliente desde a inauguração da loja.",
               "Não enviar cartas de cobrança; ligar antes.", ""]


def money(cents):
    return MONEY.format(cents // 100, cents % 100)


def halves(h):
    """A quantity kept in half units as decimal text: 3 -> 1.5, 4 -> 2."""
    return str(h >> 1) if h % 2 == 0 else "{}.5".format(h >> 1)


_ESCAPES = {"\\": "\\\\", "'": "\\'", "\n": "\\n", "\r": "\\r", "\0": "\\0", "\x1a": "\\Z"}


def quote(text):
    if text is None:
        return "NULL"
    if any(c in text for c in "\\'\n\r\0\x1a"):
        text = "".join(_ESCAPES.get(c, c) for c in text)
    return "'" + text + "'"


_DATES = {}


def sqldate(day):
    """A date literal; days are cached because millions of rows share few."""
    s = _DATES.get(day)
    if s is None:
        s = _DATES[day] = "'" + day.isoformat() + "'"
    return s


def clock(rng, morning):
    hour = rng.randrange(9, 13) if morning else rng.randrange(13, 20)
    return "{:02d}:{:02d}:{:02d}".format(hour, rng.randrange(60), rng.randrange(60))


class Writer:
    """Collects rows per table and writes them as multi-row INSERTs."""

    ROWS_PER_INSERT = 500
    INSERTS_PER_COMMIT = 40

    def __init__(self, out):
        self.out = out
        self.pending = {}
        self.inserts = 0
        self.emit("SET NAMES latin1;\nSET autocommit=0;\nSET unique_checks=0;\n")

    def emit(self, text):
        # strict: a character outside Windows-1252 is a bug in this script.
        self.out.write(text.encode("cp1252"))

    def row(self, table, columns, values):
        """columns: the column list text; values: SQL literals already made."""
        key = (table, columns)
        rows = self.pending.get(key)
        if rows is None:
            rows = self.pending[key] = []
        rows.append("(" + ",".join(values) + ")")
        if len(rows) >= self.ROWS_PER_INSERT:
            self.flush(key)

    def flush(self, key):
        rows = self.pending.pop(key)
        table, columns = key
        self.emit("INSERT INTO " + table + " (" + columns + ") VALUES\n" + ",\n".join(rows) + ";\n")
        self.inserts += 1
        if self.inserts % self.INSERTS_PER_COMMIT == 0:
            self.emit("COMMIT;\n")

    def close(self):
        for key in list(self.pending):
            self.flush(key)
        self.emit("COMMIT;\nSET unique_checks=1;\n")


def cpf_digits(rng):
    """A syntactically valid CPF (with its two check digits), formatted."""
    base = [rng.randrange(10) for _ in range(9)]
    for length in (9, 10):
        total = sum(d * w for d, w in zip(base, range(length + 1, 1, -1)))
        base.append((total * 10 % 11) % 10)
    s = "".join(map(str, base))
    return "{}.{}.{}-{}".format(s[0:3], s[3:6], s[6:9], s[9:11])


def ascii_letters(text):
    """JOÃO -> JOAO, for e-mail addresses."""
    return unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode()


def ean13(number):
    digits = "789" + "{:09d}".format(number)
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(digits))
    return digits + str((10 - total % 10) % 10)


def phone(rng, ddd="12", mobile=True):
    if mobile:
        return "({}){}{:04d}-{:04d}".format(ddd, 9, rng.randrange(1000, 10000), rng.randrange(10000))
    return "({}){:04d}-{:04d}".format(ddd, rng.randrange(3000, 4000), rng.randrange(10000))


# ---------------------------------------------------------------- reference data

def write_reference(w, rng, n_products, n_customers):
    cols = "Nome,Endereco,Numero,Bairro,Cidade,Estado,Cep,Tel1,Tel2,Fax,Email,Setor,Cpf,Cnpj,Insc"
    w.row("configuracao", cols, [quote(STORE[c]) for c in cols.split(",")])

    w.row("setup_i", "USUARIO,SENHA,CODFUN,CLI,FOR_,FUN,DEP,FIL,REC,SUB,GRU,GRI,ORC,ENT,PRO,TRF,CMO,BAI,"
          "CMOC,TCO,CAI,CPG,CHQ,TSF,TFS,RFS,UTI",
          [quote("ADMIN"), quote("1234"), quote("001")] + [quote("{:08d}".format(rng.randrange(1, 5000)))
                                                          for _ in range(24)])

    for login in ("ADMIN", "CAIXA", "GERENTE"):
        for menu, caption in (("mnuVendas", "&Vendas"), ("mnuCancelamento", "Cancelamento de Notas"),
                              ("mnuRelatorios", "&Relatórios"), ("mnuEstoque", "Estoque")):
            allowed = "S" if login != "CAIXA" or menu == "mnuVendas" else "N"
            w.row("permissoes", "Login,Menu,Caption,Status", [quote(login), quote(menu), quote(caption), quote(allowed)])

    for code, (name, ncm, _unit, _sizes, _cost, _metre) in enumerate(GROUPS, 1):
        w.row("grupo", "CodigoGrupo,Descricao,cfop,ncm,cest,csosn,cst",
              [str(code), quote(name), quote("5102"), quote(ncm), quote("2806300"), quote("102"), quote("00")])
    for code, name in enumerate(SUBGROUPS, 1):
        w.row("subgrupo", "CodigoSubGrupo,DescricaoSubGrupo", [str(code), quote(name)])
    for code, (name, city, state) in enumerate(SUPPLIERS, 1):
        w.row("fornecedor", "CodigoFornecedor,Controle,DtPrimeiraCompra,CodigoTipo,Nome,Cgc,Endereco,Numero,"
              "Telefone1,Cep,Bairro,Cidade,Estado,Tipo,ie,Obs",
              [str(code), str(code), sqldate(datetime.date(2015, 1, 5) + datetime.timedelta(days=37 * code)),
               "2", quote(name), quote("{:08d}0001{:02d}".format(rng.randrange(10 ** 8), rng.randrange(100))),
               quote(rng.choice(STREETS)), quote(str(rng.randrange(10, 3000))), quote(phone(rng, "11", False)),
               quote("{:08d}".format(rng.randrange(10 ** 7, 10 ** 8))), quote(rng.choice(DISTRICTS)),
               quote(city), quote(state), quote("F"), quote("{:012d}".format(rng.randrange(10 ** 12))),
               quote("Pedido mínimo R$ 500,00; frete CIF acima de R$ 2.000,00.")])

    products = []
    cols = ("CodigoProduto,CodigoAntigo,Descricao,Referencia,bCodPromocao,CodigoFornecedor,NomeFornecedor,"
            "CodigoGrupo,Descricaogrupo,CodigoGrife,DescricaoGrife,Estminimo,QtMinima,Quantidade,PrecoCusto,"
            "PrecoCompra,bPercIPItPrd,bPercICMStPrd,bPercFretetPrd,bPercDivtPrd,bPercReajtPrd,PrecoVenda,"
            "bControlaEstoquetPrd,Fator,Preco,IEstMAximoTprd,Aplicacao,CodigoSubGrupo,DescricaosubGrupo,"
            "codalq,codbarra,desalq,Qfiscal,descricaoalq,un,quantidadenaofiscal,Ativo")
    for code in range(1, n_products + 1):
        g = rng.randrange(len(GROUPS))
        gname, _ncm, unit, sizes, (lo, hi), metre = GROUPS[g]
        sub = rng.choice(GROUP_SUBGROUPS.get(gname, (0, 1)))
        grife = rng.randrange(len(GRIFES))
        if metre:
            desc = "{} {} LARGURA {}".format(rng.choice(ITEMS[gname]), rng.choice(COLOURS), rng.choice(sizes))
        else:
            desc = "{} {} {} TAM {} - {}".format(rng.choice(ITEMS[gname]), SUBGROUPS[sub], rng.choice(COLOURS),
                                                 rng.choice(sizes), GRIFES[grife])
        if rng.random() < 0.06:
            desc = (desc + rng.choice(LONG_NOTES))[:100]
        cost = rng.randrange(lo, hi)
        # Shelf prices end in ,90; by the metre they stay even, so half a
        # metre still costs whole cents.
        price = (cost * rng.randrange(180, 260) // 100) // 100 * 100 + 90
        if metre:
            price -= 10
        supplier = rng.randrange(len(SUPPLIERS))
        stock = rng.randrange(0, 120)
        products.append((code, desc, g + 1, gname, grife + 1, GRIFES[grife], price, cost, metre))
        w.row("produto", cols, [
            str(code), quote("A{:05d}".format(code)), quote(desc), quote("REF-{:04d}".format(rng.randrange(10000))),
            "0", str(supplier + 1), quote(SUPPLIERS[supplier][0]), str(g + 1), quote(gname), str(grife + 1),
            quote(GRIFES[grife]), "5", "2", str(stock * 2 if metre else stock), money(cost), money(cost),
            "0", "18", "2.5", "0", "0", money(price), "1", "1", money(price), "150",
            quote("Lavar à mão; não usar alvejante.") if rng.random() < 0.2 else "NULL",
            str(sub + 1), quote(SUBGROUPS[sub]), quote("T18"), quote(ean13(code)), "18", "0",
            quote("ICMS 18%"), quote(unit), "0", quote("N" if rng.random() < 0.03 else "S")])

    customers = [(1, "CONSUMIDOR FINAL", "", None)]
    cols = ("Codigocliente,Controle,DtPrimeiraCompra,Datacompra,iCodTipotCliFor,Nome,bCodECtCliFor,Datanasc,"
            "Cadastro,Cpf,Rg,Mae,Endereco,Numero,Complemento,Tel1,Tel2,Bairro,Cidade,Estado,Empresa,Cargo,"
            "Salario,Cep,Obs,Email,Estcivil,Sexo,Negativado,Dia,Mes,Ano,Tipovenda,apelido,limitecompra,"
            "codigofilial,codigocidade,situcaocadastro,IE,TipoContribuinte")
    w.row("cliente", "Codigocliente,Nome,Cadastro,Cidade,Estado,Tipovenda,codigofilial,TipoContribuinte",
          ["1", quote("CONSUMIDOR FINAL"), sqldate(datetime.date(2015, 3, 2)), quote(STORE["Cidade"]),
           quote("SP"), quote("A VISTA"), "1", "9"])
    for code in range(2, n_customers + 1):
        index = rng.randrange(len(FIRST_NAMES))
        female = index >= MALE_FIRST
        middle = rng.choice(MIDDLE_NAMES_F if female else MIDDLE_NAMES_M)
        name = " ".join(p for p in (FIRST_NAMES[index], middle, rng.choice(SURNAMES)) if p)
        if len(name) > 40:
            name = name[:40].rstrip()
        birth = datetime.date(rng.randrange(1940, 2006), rng.randrange(1, 13), rng.randrange(1, 29))
        since = datetime.date(2015, 1, 2) + datetime.timedelta(days=rng.randrange(3000))
        city, state, ibge = rng.choice(CITIES)
        tel = phone(rng)
        customers.append((code, name, tel, birth))
        w.row("cliente", cols, [
            str(code), quote("{:06d}".format(code)), sqldate(since), sqldate(since), "1", quote(name), "1",
            sqldate(birth), sqldate(since), quote(cpf_digits(rng)), quote("{:02d}.{:03d}.{:03d}-{}".format(
                rng.randrange(10, 60), rng.randrange(1000), rng.randrange(1000), rng.randrange(10))),
            quote(rng.choice(FIRST_NAMES[MALE_FIRST:]) + " " + rng.choice(SURNAMES)), quote(rng.choice(STREETS)),
            quote(str(rng.randrange(1, 3000))), quote(rng.choice(["", "APTO 12", "CASA 2", "FUNDOS", "BLOCO B"])),
            quote(tel), quote(phone(rng, "12", False)), quote(rng.choice(DISTRICTS)), quote(city), quote(state),
            quote(rng.choice(["", "PREFEITURA MUNICIPAL", "HOSPITAL SÃO LUCAS", "PADARIA PÃO D'OURO"])),
            quote(rng.choice(["", "AUXILIAR", "ENFERMEIRA", "MOTORISTA", "VENDEDOR"])),
            money(rng.randrange(150000, 900000)), quote("{:08d}".format(rng.randrange(12200000, 12249999))),
            quote(rng.choice(OBS_CLIENTE)),
            quote(ascii_letters(name.split(" ")[0]).lower() + "{}@email.example".format(code)),
            quote(rng.choice("SCVD")), quote("F" if female else "M"), quote("S" if rng.random() < 0.05 else "N"),
            quote("{:02d}".format(birth.day)), quote("{:02d}".format(birth.month)), quote(str(birth.year)),
            quote(rng.choice(["A VISTA", "CREDIARIO", "CARTAO"])), quote(name.split(" ")[0]),
            money(rng.randrange(30, 300) * 1000), "1", str(ibge), quote("ATIVO"), quote(""), "9"])
    return products, customers


# ---------------------------------------------------------------- sales

SAIDA = ("Codigonota,Notafiscal,Tel1,Data,Fechada,Tipo,CodigoFilial,DataVenc,DataPag,CodigoFuncionario,"
         "Codigocliente,Cliente,Controle,Valor,Total,Condicao,DataNascimento,Parcela,Codigocartao,Nomecartao,"
         "Codigoparcela,Descparcela,Quantidade,Comissao,Obs,tipopagamento,nfce,desconto,tipodesconto,cancelado")
ITENS = ("Codigonota,Codigoproduto,Produto,CodigoGrupo,Grupo,CodigoParcela,DescParcela,CodigoGrife,Grife,Qt,"
         "Preco,PrecoCusto,CodigoFuncionario,Codigocliente,Controle,Cliente,Data,Tipo,Comissao,nfce")
RECEBER = ("CodigoNota,Contro,CodigoCliente,Nome,CodigoFilial,CodigoParcela,DescParcela,Controles,"
           "DataEmissao,DataVenc,DataQuitacao,Condicao,Tipo,Fechada,Opcaovenda,Valor,Total,TotalPg,"
           "DataNascimento,Codigocartao,Nomecartao,CodigoFuncionario,NomeFuncionario,Pago,TipoRecebimento,nfce")
CAIXA = ("CodigoNota,CodigoCliente,CodigoFuncionario,Descricao,Data,Credito,Debito,Opcao,Tipo,Usuario,Tp,"
         "Condicao,Hora,Turno,nfce")
CANCELNOTA = ("Codigonota,Codigoproduto,Produto,Qt,Preco,CodigoFuncionario,Codigocliente,Cliente,Data,"
              "Deletado,Tipo,Operacao,Hora,Usuario,Condicao")
LOG = ("Controle,Codigonota,Datainclusao,Horainclusao,CodigoCliente,NomeCliente,Datadelecao,Horadeletado,"
       "DataOperacao,DataEmissao,Usuario,Turno,CodigoFuncionario,NomeFuncionario,Operacao,Tabela,Totalnota")

CASH_KINDS = ["VENDA A VISTA", "VENDA À VISTA"]


def split(total, parts):
    """Installment values in cents that add up to total; the first takes the odd cents."""
    base = total // parts
    return [total - base * (parts - 1)] + [base] * (parts - 1)


def write_sales(w, rng, n_sales, products, customers):
    days = min(max(730, n_sales // 8), 3650)
    first_day = END_DATE - datetime.timedelta(days=days - 1)
    one_day = datetime.timedelta(days=1)
    nfce_number = 1000
    quoted_employees = [quote(e) for e in EMPLOYEES]
    # Literals made once per product: (code, description, group code, group,
    # brand code, brand, price in cents, cost, by the metre, description cut
    # to cancelnota's width, price).
    quoted_products = [(str(p[0]), quote(p[1]), str(p[2]), quote(p[3]), str(p[4]), quote(p[5]), p[6],
                        money(p[7]), p[8], quote(p[1][:50]), money(p[6])) for p in products]
    quoted_customers = [(str(c[0]), quote(c[1]), quote(c[2]) if c[2] else "NULL",
                         sqldate(c[3]) if c[3] else "NULL") for c in customers]

    for num in range(1, n_sales + 1):
        day = first_day + datetime.timedelta(days=(num - 1) * days // n_sales)
        date = sqldate(day)
        snum = str(num)
        qnum = quote(snum)
        control = quote("{:06d}".format(num % 1000000))
        seller = rng.randrange(len(EMPLOYEES))
        seller_code = str(seller + 1)
        seller_name = quoted_employees[seller]
        morning = rng.random() < 0.45
        hour = quote(clock(rng, morning))
        turn = quote("1" if morning else "2")

        roll = rng.random()
        if roll < 0.47:
            kind = "cash"
            tipo = CASH_KINDS[0] if rng.random() < 0.55 else CASH_KINDS[1]
        elif roll < 0.80:
            kind = "credit"
            tipo = "VENDA A PRAZO"
        else:
            kind = "card"
            tipo = "CARTÃO DE CRÉDITO" if rng.random() < 0.7 else "CARTÃO DE DÉBITO"
        if kind == "cash" and rng.random() < 0.3:
            cust = quoted_customers[0]
        else:
            cust = quoted_customers[rng.randrange(1, len(quoted_customers))]
        cust_code, cust_name, cust_tel, cust_birth = cust

        cancelled = rng.random() < 0.04
        nfce = "NULL"
        if not cancelled and rng.random() < 0.12:
            nfce_number += 1
            nfce = str(nfce_number)

        # Items: mostly one or two lines, a few larger baskets.
        n_items = rng.choice((1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6))
        lines = []
        total = 0
        for _ in range(n_items):
            p = quoted_products[rng.randrange(len(quoted_products))]
            if p[8]:
                h = rng.randrange(1, 13)                      # 0.5 to 6 metres
            else:
                h = 2 * rng.choice((1, 1, 1, 1, 2, 2, 3))
            line = h * p[6] // 2
            total += line
            lines.append((p, h, line))

        # How it was paid.
        if kind == "cash":
            parts, condition, plan, entry = 1, "A VISTA", "A VISTA", True
        elif kind == "credit":
            parts = rng.choice((2, 3, 3, 4, 5, 6, 8, 10))
            entry = rng.random() < 0.4
            condition = "1+{}".format(parts - 1) if entry else "{}X".format(parts)
            plan = "ENTRADA + {} X SEM JUROS".format(parts - 1) if entry else "{} X SEM JUROS".format(parts)
        else:
            parts = 1 if tipo.endswith("DÉBITO") else rng.choice((1, 2, 3, 3, 4, 6))
            entry = False
            condition = "{}X CARTÃO".format(parts)
            plan = "CARTÃO {} X".format(parts)
        values = split(total, parts)
        card = CARDS[rng.randrange(len(CARDS))] if kind == "card" else None
        cpl = quote(plan)
        discount, discount_kind = "0", "NULL"
        if rng.random() < 0.08:
            if rng.random() < 0.5:
                discount, discount_kind = rng.choice(("5", "10")), quote("PERCENTUAL")
            else:
                discount, discount_kind = rng.choice(("5.00", "10.00", "20.00")), quote("VALOR")
        obs = quote(rng.choice(NOTES)) if rng.random() < 0.03 else "NULL"

        w.row("saida", SAIDA, [
            snum, nfce, cust_tel, date, "'S'", "'V'", "1", sqldate(day + 30 * one_day) if parts > 1 else date,
            date if kind == "cash" else "NULL", seller_code, cust_code, cust_name, control, money(values[-1]),
            money(total), quote(condition), cust_birth, money(values[-1]), str(card[0]) if card else "NULL",
            quote(card[1]) if card else "NULL", str(parts), cpl, str(parts), money(total * 3 // 100), obs,
            quote("CANCELADO") if cancelled else quote(tipo), nfce, discount, discount_kind,
            (quote("S") if rng.random() < 0.9 else quote("N")) if cancelled else "NULL"])

        if cancelled:
            # Cancelled earlier: only the suite's records of it are left.
            gone = day + rng.randrange(0, 4) * one_day
            for p, h, _line in lines:
                w.row("cancelnota", CANCELNOTA, [
                    snum, p[0], p[9], halves(h), p[10], seller_code, cust_code, cust_name, date,
                    sqldate(gone), "'C'", quote("CANCELAMENTO"), hour, seller_name, quote(condition)])
            w.row("log", LOG, [
                control, qnum, date, hour, cust_code, cust_name, sqldate(gone), hour, sqldate(gone), date,
                quote(EMPLOYEES[seller][:30]), turn, seller_code, seller_name, quote("CANCELAMENTO DE VENDA"),
                quote("SAIDA"), money(total)])
            continue

        for p, h, line in lines:
            w.row("itenssaida", ITENS, [
                snum, p[0], p[1], p[2], p[3], str(parts), cpl, p[4], p[5], halves(h), p[10], p[7],
                seller_code, cust_code, control, cust_name, date, "'V'", money(line * 3 // 100), nfce])

        if entry:
            w.row("caixa", CAIXA, [
                qnum, cust_code, seller_code,
                quote("{} - NOTA {}".format(tipo, num) if kind == "cash" else "ENTRADA - NOTA {}".format(num)),
                date, money(values[0]), "0", "'C'", quote("VENDA"), seller_name, "'E'", quote(condition), hour,
                turn, nfce])
        if kind == "cash":
            continue

        first = 1 if entry else 0
        for k in range(first, parts):
            due = day + (k - first + 1) * 30 * one_day
            if kind == "card" and tipo.endswith("DÉBITO"):
                due = day + one_day
            paid_on = None
            if due <= END_DATE and rng.random() < (0.85 if kind == "credit" else 1.0):
                paid_on = due + rng.randrange(-5, 11) * one_day if kind == "credit" else due
                if paid_on > END_DATE:
                    paid_on = END_DATE
            value = money(values[k])
            w.row("receber", RECEBER, [
                qnum, control, cust_code, cust_name, "1", str(parts), cpl,
                quote("{}/{}".format(k + 1, parts)), date, sqldate(due), sqldate(paid_on) if paid_on else "NULL",
                quote("CREDIARIO" if kind == "credit" else "CARTAO"), "'C'", "'N'", quote(tipo), value,
                money(total), value if paid_on else "0", cust_birth, str(card[0]) if card else "NULL",
                quote(card[1]) if card else "NULL", seller_code, seller_name, "'S'" if paid_on else "'N'",
                quote("CARNÊ" if kind == "credit" else "CARTÃO"), nfce])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sales", type=int, default=3000, help="number of sales (default 3000)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--products", type=int, default=300, help="number of products (default 300)")
    parser.add_argument("--customers", type=int, default=None,
                        help="number of customers (default 300 plus one per 50 sales)")
    args = parser.parse_args()
    if args.sales < 1 or args.products < 1 or (args.customers is not None and args.customers < 2):
        parser.error("--sales and --products must be at least 1, --customers at least 2")
    customers = args.customers if args.customers is not None else 300 + args.sales // 50

    rng = random.Random(args.seed)
    out = sys.stdout.buffer
    w = Writer(out)
    products, customer_rows = write_reference(w, rng, args.products, customers)
    write_sales(w, rng, args.sales, products, customer_rows)
    w.close()
    out.flush()


if __name__ == "__main__":
    try:
        main()
    except BrokenPipeError:
        # The loading client went away; its own error says why.
        sys.exit(1)
