// The sale lookup and the cancellation with its notice, on a database of
// their own and a scripted SMTP server, without a display: messages are
// answered by the scripted dialog service, the background notices' events
// run when the test pumps its UI queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <utility>

#include "app/app_context.h"
#include "app/cancellation_notice.h"
#include "app/data_module.h"
#include "app/process_log.h"
#include "app/sale_cancellation.h"
#include "app/sale_datasets.h"
#include "app/sale_lookup.h"
#include "app/settings.h"
#include "core/datetime.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "core/ui_dispatcher.h"
#include "mail/mail_sender_thread.h"
#include "support/fake_smtp_server.h"

namespace nota {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for an unset variable, so callers can test it with empty() and join it
// into text without a null check.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Reads the whole file as raw bytes; if the file cannot be opened, nothing is copied and the
// result is empty text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits on LF and drops every CR, so CRLF and LF text split the same way. Empty lines in the
// middle are kept, but a trailing newline adds no empty last entry: "a\r\n\r\nb\r\n" gives {"a",
// "", "b"}.
std::vector<std::string> Lines(std::string text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line that had no newline after it.
    if (!line.empty()) out.push_back(line);
    return out;
}

// What a mail client reads from a delivered message: the decoded plain-text
// and HTML bodies (UTF-8) and the To addresses, one "name|address" a line.
struct Delivered {
    // Each vector holds one entry per line of the decoded file, with CRs removed.
    std::vector<std::string> text, html, to;
};

// Saves the raw SMTP data as message.eml and decodes it with Python's standard email package. The
// test therefore checks what a mail client shows, not the transfer encoding. The script writes the
// files "plain", "html" and "to" into the same folder.
Delivered Read(const std::string& wire, const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "message.eml", std::ios::binary) << wire;
    const std::string script =
        "import sys\n"
        "from email import policy\n"
        "from email.parser import BytesParser\n"
        "d = sys.argv[1]\n"
        "m = BytesParser(policy=policy.default).parse(open(d + '/message.eml', 'rb'))\n"
        "for p in m.walk():\n"
        "    t = p.get_content_type()\n"
        "    if t in ('text/plain', 'text/html'):\n"
        "        open(d + '/' + t.split('/')[1], 'wb').write(p.get_content().encode('utf-8'))\n"
        "open(d + '/to', 'w').write(''.join(a.display_name + '|' + a.addr_spec + '\\n' for a in m['to'].addresses))\n";
    std::ofstream(dir / "read.py") << script;
    const std::string command = std::string(NOTA_PYTHON3) + " " + (dir / "read.py").string() + " " + dir.string();
    // EXPECT rather than ASSERT, so a failed decode still returns; the missing files then read as
    // empty and fail the caller's comparisons.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Each body part opens with the UTF-8 byte-order mark the component writes.
    auto body = [&](const char* name) {
        std::string content = ReadFile(dir / name);
        // rfind with position 0 is a starts-with test, so only a mark at the very start is
        // removed.
        if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
        return Lines(content);
    };
    // A part the message lacks gives an empty vector, because its file was never written.
    return {body("plain"), body("html"), Lines(ReadFile(dir / "to"))};
}

// Sales 12, 120, 125 and 1200 (MARIA, JOAO, ANA, MARIA CLARA), 13 and 130
// cancelled, 50 with an NFC-e, 1234 of "A & B <LTDA>" and 77 of D'AVILA
// with two items of product 5, one of a product that does not exist,
// two installments and a cash-book entry.
class SaleActionsTest : public ::testing::Test {
protected:
    // Each process gets its own database named after its pid, with the schema and seed rows
    // loaded. The fake SMTP server and an ini file pointing at both are set up next, then the
    // context, data module and datasets are built on them in that order. The five sale queries
    // report every statement they send.
    void SetUp() override {
        ASSERT_FALSE(Env("NOTA_DB_PORT").empty()) << "start the private server (scripts/db.sh) and export NOTA_DB_*";
        // Brazilian formats give the notice's "1.234,50" and "05/03/2024" that the body test
        // expects.
        SetFormatSettings(BrazilianFormatSettings());
        // With the queued dispatcher installed, the mail threads' UI events run only when a test
        // calls Pump.
        SetUiDispatcher(&ui_);
        database_ = "nota_sale_" + std::to_string(getpid());
        dir_ = fs::path(::testing::TempDir()) / database_;
        // Clears files left by an earlier run that had the same pid.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Dropping first means a database left behind by a crashed run with the same name cannot
        // bring back old rows.
        Admin().ExecSQL("DROP DATABASE IF EXISTS " + database_);
        Admin().ExecSQL("CREATE DATABASE " + database_);
        // Points the admin connection at the new database, so the schema and seed rows go there.
        Admin().SetDatabase(database_);
        Admin().ExecSQL(ReadFile(fs::path(NOTA_SOURCE_DIR) / "schema/retail.sql"));
        // Sale 125's nfce of 0 still passes the lookups' (nfce ="") filter, because the server
        // compares 0 with empty text as numbers. Sale 50's value of 9 keeps it out of every list.
        Admin().ExecSQL(
            "INSERT INTO configuracao (Nome) VALUES ('LOJA CENTRO');"
            "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento, nfce) VALUES"
            " (12, '2024-03-01', 'MARIA', 10, 10, 'A VISTA', 'DINHEIRO', NULL),"
            " (120, '2024-03-02', 'JOAO', 20, 20, 'A VISTA', 'DINHEIRO', NULL),"
            " (125, '2024-03-02', 'ANA', 25, 25, 'A VISTA', 'DINHEIRO', 0),"
            " (1200, '2024-03-03', 'MARIA CLARA', 30, 30, 'A VISTA', 'DINHEIRO', NULL),"
            " (13, '2024-03-04', 'BIA', 5, 5, 'A VISTA', 'CANCELADO', NULL),"
            " (130, '2024-03-04', 'BIANCA', 5, 5, 'A VISTA', 'CANCELADO', NULL),"
            " (50, '2024-03-04', 'MARIA NFC', 5, 5, 'A VISTA', 'DINHEIRO', 9),"
            " (1234, '2024-03-05', 'A & B <LTDA>', 1234.5, 617.25, '2X \"SEM\" JUROS', 'CREDIARIO', NULL),"
            " (77, '2024-03-06', 'D''AVILA', 40, 20, '2X', 'CREDIARIO', NULL);"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES"
            " (77, 5, 'CAMISA', 1, 10), (77, 5, 'CAMISA', 2, 10), (77, 999, 'SUMIDO', 4, 1),"
            " (12, 6, 'MEIA', 1, 10);"
            "INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('77', 'D''AVILA', 20), ('77', 'D''AVILA', 20),"
            " ('12', 'MARIA', 10);"
            "INSERT INTO caixa (CodigoNota, Descricao) VALUES ('77', 'VENDA 77'), ('12', 'VENDA 12');"
            "INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES (5, 'CAMISA', 10), (6, 'MEIA', 20);");
        // The default script accepts delivery; its port becomes PORTA in [GERAL].
        smtp_ = std::make_unique<test::FakeSmtpServer>(test::FakeSmtpConfig{});
        ini_ = (dir_ / "Admin.ini").string();
        // The ini has three sections. [LOCAL] is what the data module connects to. [GERAL] holds
        // the recipients, with EMAIL2 left empty so the notice must skip it, and SSL and TLS both
        // off for the scripted relay. [CANCELAMENTO] holds the database login and the SMTP sender
        // and login.
        std::ofstream(ini_)
            << "[LOCAL]\nPORTA=" << Env("NOTA_DB_PORT") << "\nSERVIDOR=" << Env("NOTA_DB_HOST")
            << "\nBANCO=" << database_ << "\n[GERAL]\nEMAIL1=gerente@loja.test\nCONTATO1=GERENTE\n"
            << "EMAIL2=\nCONTATO2=NINGUEM\nEMAIL3=fiscal@loja.test\nCONTATO3=FISCAL\n"
            << "PORTA=" << smtp_->Port() << "\nSSL=0\nTLS=0\n"
            << "[CANCELAMENTO]\nDBUSUARIO=" << Env("NOTA_DB_USER") << "\nDBSENHA=" << Env("NOTA_DB_PASSWORD")
            << "\nSMTPHOST=127.0.0.1\nSMTPREMETENTE=avisos@loja.test\nSMTPUSUARIO=ana\nSMTPSENHA=s3nha\n";
        // The dialogs are scripted, so message boxes are recorded in dialogs_ instead of shown.
        // The user name given here is the one the notice prints.
        app_ = std::make_unique<TAppContext>("MARIA", dialogs_);
        dm_ = std::make_unique<TDM>(*app_, ini_);
        // Called before the datasets are built on dm_.
        dm_->DataModuleCreate();
        data_ = std::make_unique<TSaleDatasets>(*dm_);
        // Appends each sent statement in order. The tests compare statements_ by index, so the
        // index follows the order in which a search sends its statements.
        for (TMyQuery* q :
             {&data_->MySaida, &data_->MyItensSaida, &data_->MyReceber, &data_->MyCaixa, &data_->MyProduto})
            q->OnStatement = [this](const std::string& text) { statements_.push_back(text); };
        // Logs go under the test folder. OnLine keeps each line so it can be compared without
        // reading the file.
        log_ = std::make_unique<TProcessLog>((dir_ / "logs").string());
        log_->OnLine = [this](const AnsiString& line) { logLines_.push_back(line); };
        mail_.Subject = "Cancelamento de Notas";
        // With one attempt, a refused delivery ends after a single try. The overlap test counts
        // exactly one failure line.
        mail_.SetAttempts(1);
        // Each delivery status goes to NoticeStatus together with the app's connection and log.
        // The tests show that the sale's cancelado mark is written there, only after Pump.
        mail_.OnMailProcess = [this](TMailSender& m, TMailStatus s) { NoticeStatus(m, s, dm_->MyConnection1, *log_); };
    }

    // Pumps first so no delivery still running calls into the datasets, connection or log while
    // they are destroyed. The database_ check covers a SetUp that stopped at its first ASSERT,
    // before the database was named.
    void TearDown() override {
        Pump();
        data_.reset();
        dm_.reset();
        app_.reset();
        // Uninstalls the dispatcher before the queue it points to is destroyed with the fixture.
        SetUiDispatcher(nullptr);
        if (!database_.empty()) Admin().ExecSQL("DROP DATABASE IF EXISTS " + database_);
        fs::remove_all(dir_);
    }

    // Opens, on first use, a connection that is separate from the app's. It is used to build,
    // inspect, analyse and kill. It starts without a database until SetUp selects one.
    TMyConnection& Admin() {
        if (!admin_) {
            admin_ = std::make_unique<TMyConnection>();
            admin_->SetServer(Env("NOTA_DB_HOST"));
            admin_->SetPort(std::atoi(Env("NOTA_DB_PORT").c_str()));
            admin_->SetUsername(Env("NOTA_DB_USER"));
            admin_->SetPassword(Env("NOTA_DB_PASSWORD"));
        }
        return *admin_;
    }

    // Runs the background notices' events until every delivery has ended.
    void Pump() {
        // Runs the queued UI events between waits, so deliveries that report through the UI can
        // finish. If they are not all done within the limit, the test fails; the ASSERT only
        // returns from Pump.
        ASSERT_TRUE(WaitForMailSenderThreads(20000, [this] { ui_.WaitAndProcess(20); }));
    }

    AnsiString Value(const std::string& sql) {
        TMyQuery q;
        q.SetConnection(&Admin());
        q.SQL().SetText(sql);
        q.Open();
        return q.IsEmpty() ? AnsiString("<none>") : q.Fields()[0]->AsString();
    }
    // Every row of a statement, each as its fields' texts.
    std::vector<std::string> Rows(const std::string& sql) {
        // Joins each field's text followed by "|", writing NULL as "<null>". A row (12, NULL)
        // becomes "12|<null>|", so NULL and empty text stay apart.
        TMyQuery q;
        q.SetConnection(&Admin());
        q.SQL().SetText(sql);
        q.Open();
        std::vector<std::string> out;
        for (q.First(); !q.Eof(); q.Next()) {
            std::string row;
            for (const TField* f : q.Fields()) row += (f->IsNull() ? std::string("<null>") : f->AsString()) + "|";
            out.push_back(row);
        }
        return out;
    }
    // How the server reads a table for a statement: EXPLAIN's type and key.
    std::pair<AnsiString, AnsiString> Plan(const std::string& sql) {
        // A single-table statement gives one EXPLAIN row. Type "ALL" means every row is read;
        // "range" or "const" with key PRIMARY means the key is used.
        TMyQuery q;
        q.SetConnection(&Admin());
        q.SQL().SetText("EXPLAIN " + sql);
        q.Open();
        return {q.FieldByName("type").AsString(), q.FieldByName("key").AsString()};
    }
    // An index past the end gives empty text instead of throwing. Trailing CR and LF are stripped
    // so the text can be run again through Rows and Plan, and compared with a statement built
    // without them.
    std::string Sent(size_t index) {
        std::string sent = index < statements_.size() ? statements_[index] : std::string();
        while (!sent.empty() && (sent.back() == '\n' || sent.back() == '\r')) sent.pop_back();
        return sent;
    }
    // Everything the cancellation may touch, as one text to compare.
    AnsiString Stored() {
        // Holds each product as number=quantity, the counts of items, installments and cash-book
        // entries, then each sale as number, payment type and cancelado (or "-"). Cancelling sale
        // 77 turns "5=10" into "5=13" and leaves 1/1/1, sale 12's rows.
        return Value(
            "SELECT CONCAT_WS('/', (SELECT GROUP_CONCAT(CodigoProduto, '=', Quantidade ORDER BY controle)"
            " FROM produto), (SELECT COUNT(*) FROM itenssaida), (SELECT COUNT(*) FROM receber),"
            " (SELECT COUNT(*) FROM caixa), (SELECT GROUP_CONCAT(Codigonota, tipopagamento,"
            " IFNULL(cancelado, '-') ORDER BY Codigonota) FROM saida))");
    }
    // Walks MySaida from First and leaves the cursor at Eof, so callers that read the current row
    // move it again first.
    std::vector<int> SaleList() {
        std::vector<int> out;
        TMyQuery& s = data_->MySaida;
        for (s.First(); !s.Eof(); s.Next()) out.push_back(s.FieldByName("Codigonota").AsInteger());
        return out;
    }
    // Uses the app's settings, the data module's store name and the user name. view_'s callbacks
    // are empty unless a test sets them.
    TCancelOutcome Cancel() {
        return CancelSale(*data_, mail_, *log_, TNoticeContext{app_->Settings(), dm_->StoreName(), app_->NomeUsuario()},
                          view_);
    }
    // The text of every box shown, in order.
    std::vector<AnsiString> Boxes() {
        std::vector<AnsiString> out;
        for (const TMessageRequest& r : dialogs_.Shown()) out.push_back(r.Text);
        return out;
    }

    // ui_ and dialogs_ are declared first, so they are destroyed after every member built on them.
    TQueuedUiDispatcher ui_;
    TScriptedDialogService dialogs_;
    std::string database_;
    fs::path dir_;
    std::string ini_;
    std::unique_ptr<TMyConnection> admin_;
    std::unique_ptr<test::FakeSmtpServer> smtp_;
    std::unique_ptr<TAppContext> app_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TSaleDatasets> data_;
    std::unique_ptr<TProcessLog> log_;
    // A single sender serves every cancellation in a test. The second-cancellation test checks
    // that its header then holds only the latest notice's recipients.
    TMailSender mail_;
    TCancelView view_;
    std::vector<std::string> statements_;
    std::vector<AnsiString> logLines_;
};

// "12" finds 12, 120, 125, 1200 and 1234 (1234 lies in 1200–1299). The sale statement appears
// twice before the details. The details are then read for the first row, sale 12.
TEST_F(SaleActionsTest, NumberSearchListsEveryNumberStartingWithTheTextInNumericOrder) {
    // The receber and caixa statements add text bounds that an index on a text column can use. Any
    // text the server reads as 12 either sorts below '1' (space, sign, '0', '.') or begins with
    // "12", "1." or "1e".
    ASSERT_EQ(SearchByNumber(*data_, "12"), TLookupOutcome::Found);
    EXPECT_EQ(SaleList(), (std::vector<int>{12, 120, 125, 1200, 1234}));
    data_->MySaida.First();
    // LoadedSale is the number, as text, whose details were read.
    EXPECT_EQ(data_->LoadedSale, "12");
    const std::vector<std::string> expected = {
        "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('12%') and (codigonota = 12"
        " or codigonota between 120 and 129 or codigonota between 1200 and 1299 or codigonota between 12000 and 12999"
        " or codigonota between 120000 and 129999 or codigonota between 1200000 and 1299999"
        " or codigonota between 12000000 and 12999999 or codigonota between 120000000 and 129999999"
        " or codigonota between 1200000000 and 1299999999) order by codigonota \r\n",
        "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('12%') and (codigonota = 12"
        " or codigonota between 120 and 129 or codigonota between 1200 and 1299 or codigonota between 12000 and 12999"
        " or codigonota between 120000 and 129999 or codigonota between 1200000 and 1299999"
        " or codigonota between 12000000 and 12999999 or codigonota between 120000000 and 129999999"
        " or codigonota between 1200000000 and 1299999999) order by codigonota \r\n",
        "SELECT * FROM itenssaida WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 12\r\n",
        "SELECT * FROM receber WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 12 and (codigonota < '1'"
        " or codigonota LIKE('12%') or codigonota LIKE('1.%') or codigonota LIKE('1e%')) order by Controle\r\n",
        "SELECT * FROM caixa WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 12 and (codigonota < '1'"
        " or codigonota LIKE('12%') or codigonota LIKE('1.%') or codigonota LIKE('1e%')) order by Controle\r\n",
    };
    ASSERT_GE(statements_.size(), expected.size());
    // Only the first five are compared; the product statement may follow them.
    EXPECT_EQ(std::vector<std::string>(statements_.begin(), statements_.begin() + 5), expected);
    EXPECT_EQ(data_->MyItensSaida.RecordCount(), 1);
    EXPECT_EQ(data_->MyReceber.RecordCount(), 1);
    EXPECT_EQ(data_->MyCaixa.RecordCount(), 1);
    // Sale 12's one item is product 6, so the product query is open on that row.
    ASSERT_TRUE(data_->MyProduto.Active());
    EXPECT_EQ(data_->MyProduto.FieldByName("Descricao").AsString(), "MEIA");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// Each range is d×10^k to d×10^k+10^k−1, cut at largest, and the list stops once a start passes
// largest. For "12" with 1250: 12, 120–129, 1200–1250, then 12000 is too big. Empty text,
// non-digits, a sign, a leading zero (except "0") and a value past largest give no ranges.
TEST(NumberPrefixRanges, EveryNumberWhoseTextStartsWithTheDigits) {
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    struct Case {
        const char* digits;
        std::int64_t largest;
        Ranges expected;
    };
    const Case cases[] = {
        {"12", 99999, {{12, 12}, {120, 129}, {1200, 1299}, {12000, 12999}}},
        {"12", 1250, {{12, 12}, {120, 129}, {1200, 1250}}},  // the last range stops at the largest
        {"1", 100, {{1, 1}, {10, 19}, {100, 100}}},
        {"9", 89, {{9, 9}}},    // 90.. is past the largest
        {"0", 1000, {{0, 0}}},  // only 0 is written with a leading 0
        {"007", 1000, {}},
        {"2147483647", 2147483647, {{2147483647, 2147483647}}},
        {"214748364", 2147483647, {{214748364, 214748364}, {2147483640, 2147483647}}},
        {"2147483648", 2147483647, {}},
        {"99999999999999999999999999", 2147483647, {}},  // would overflow any integer
        {"", 100, {}},
        {"1a", 100, {}},
        {"-1", 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberPrefixRanges(c.digits, c.largest), c.expected) << c.digits;
    // 1, 10–19, up to 1000000000–1999999999 makes ten ranges; the next start, 10^10, is past the
    // limit.
    const Ranges one = NumberPrefixRanges("1", 2147483647);
    ASSERT_EQ(one.size(), 10u);
    EXPECT_EQ(one.back(), (std::pair<std::int64_t, std::int64_t>{1000000000, 1999999999}));
}

// Typed digits search through the sale number's key: the statement sent
// gives the very rows, in the very order, of the pattern alone, and the
// server plans it as ranges of the primary key, never a scan of every sale.
TEST_F(SaleActionsTest, NumberSearchReadsTheKeyAndGivesThePatternsRows) {
    // Enough sales that reading the whole table costs more than the ranges,
    // some with an NFC-e and some cancelled, and numbers at the edges.
    Admin().ExecSQL("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')");
    // This uses the server's generated sequence table. Every 7th sale is cancelled. Every 11th has
    // an NFC-e and is filtered out. Every other 13th has nfce 0, which the filter keeps.
    Admin().ExecSQL(
        "INSERT INTO saida (Codigonota, Cliente, Tipopagamento, nfce) SELECT seq, CONCAT('CLIENTE ', seq),"
        " IF(seq % 7 = 0, 'CANCELADO', 'DINHEIRO'), IF(seq % 11 = 0, seq, IF(seq % 13 = 0, 0, NULL))"
        " FROM seq_2000_to_40000");
    // Adds numbers at the edges: 0, the single digits' short ranges, the 32-bit maximum and
    // neighbours that differ only in the last digit.
    Admin().ExecSQL(
        "INSERT INTO saida (Codigonota, Cliente, Tipopagamento) VALUES (0, 'ZERO', 'DINHEIRO'), (1, 'UM', 'DINHEIRO'),"
        " (10, 'DEZ', 'DINHEIRO'), (19, 'DEZENOVE', 'DINHEIRO'), (100, 'CEM', 'DINHEIRO'),"
        " (987654, 'A', 'DINHEIRO'), (9876540, 'B', 'DINHEIRO'), (9876549, 'C', 'CANCELADO'),"
        " (98765432, 'D', 'DINHEIRO'), (999999, 'E', 'DINHEIRO'), (9999999, 'F', 'DINHEIRO'),"
        " (214748364, 'G', 'DINHEIRO'), (2147483640, 'H', 'DINHEIRO'), (2147483647, 'I', 'DINHEIRO'),"
        " (1999999999, 'J', 'DINHEIRO')");
    // Refreshes the statistics so the plan is chosen for about 38000 rows rather than the few
    // seeded ones.
    Admin().ExecSQL("ANALYZE TABLE saida");

    struct Case {
        const char* typed;
        size_t atLeast;  // rows the pattern finds, so an empty answer cannot pass
    };
    const Case cases[] = {
        {"1", 5000},   {"12", 5},          {"987654", 2},
        {"999999", 2}, {"2147483647", 1},  {"0", 1},
        {"0012", 0},   {"21474836470", 0}, {"99999999999999999999", 0},
        {" 3 ", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        statements_.clear();
        dialogs_.Clear();
        // Clears the recorded statements and boxes first, so Sent(0) is this search's sale
        // statement.
        SearchByNumber(*data_, c.typed);
        const std::string sent = Sent(0);
        const std::string pattern = Trim(c.typed) + "%";
        const std::string plain = "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('" +
                                  pattern + "') order by codigonota ";
        // The added ranges must make the statement different, or the comparison below would test
        // the pattern against itself.
        ASSERT_NE(sent, plain) << "the key ranges were not added";
        const std::vector<std::string> expected = Rows(plain);
        EXPECT_GE(expected.size(), c.atLeast);
        // Both statements order by codigonota, so equal vectors mean the same rows in the same
        // order.
        EXPECT_EQ(Rows(sent), expected);
        const auto [type, key] = Plan(sent);
        // Checked even when nothing matches, since a scan would still read every sale.
        EXPECT_NE(type, "ALL") << "a scan of every sale";
        if (!expected.empty()) {
            EXPECT_TRUE(type == "range" || type == "const") << type;  // const: one number, one row at most
            EXPECT_EQ(key, "PRIMARY");
        }
    }
}

// The installments and cash-book entries hold the sale number as text and
// are compared with the number: every way of writing 12 that the server
// takes as 12 is still found, and the server reads the key to find them.
TEST_F(SaleActionsTest, NumberSearchDetailsGiveTheComparisonsRowsThroughTheKey) {
    // Each text here reads as 12 in a numeric comparison: spaces, a tab from the SQL escape,
    // zeros, a sign, decimals, exponents and trailing letters. The others read as other numbers,
    // with "abc" and "" read as 0.
    const char* const twelve[] = {"12",    " 12",   "\\t12",  "012",   "+12", "12.0",   "1.2e1",
                                  "1.2E1", "12abc", "120e-1", ".12e2", "12 ", "0.12E+2"};
    const char* const others[] = {"120", "1", "21", "abc", "", "1.3e1", "-12", "112"};
    for (const char* table : {"receber", "caixa"}) {
        std::string values;
        for (const char* v : twelve) values += std::string(values.empty() ? "" : ",") + "('" + v + "')";
        for (const char* v : others) values += ",('" + std::string(v) + "')";
        Admin().ExecSQL(std::string("INSERT INTO ") + table + " (CodigoNota) VALUES " + values);
        // Numeric rows 1000–20000 make a full read cost more than the index ranges. None of them
        // is 12.
        Admin().ExecSQL(std::string("INSERT INTO ") + table + " (CodigoNota) SELECT seq FROM seq_1000_to_20000");
        Admin().ExecSQL(std::string("ANALYZE TABLE ") + table);
    }
    statements_.clear();
    ASSERT_EQ(SearchByNumber(*data_, "12"), TLookupOutcome::Found);
    // Statements 3 and 4 are receber and caixa. They follow the two sale statements and the items,
    // as in the first test.
    for (size_t index : {3u, 4u}) {
        const std::string table = index == 3 ? "receber" : "caixa";
        SCOPED_TRACE(table);
        const std::string sent = Sent(index);
        const std::string plain =
            "SELECT * FROM " + table + " WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 12";
        // The sent statement starts with the plain comparison and only adds conditions.
        ASSERT_EQ(sent.rfind(plain, 0), 0u) << sent;
        const std::vector<std::string> expected = Rows(plain);
        EXPECT_GE(expected.size(), std::size(twelve));
        EXPECT_EQ(Rows(sent), expected);
        const auto [type, key] = Plan(sent);
        EXPECT_EQ(type, "range");
        // The plan must use the table's own codigonota index, not a scan.
        EXPECT_EQ(key, table + "_codigonota");
    }
    // The 13 texts read as 12, plus the seeded installment of sale 12.
    EXPECT_EQ(data_->MyReceber.RecordCount(), static_cast<int>(std::size(twelve)) + 1);
}

// The prefix LIKE on Cliente, ordered by name, lists sale 12 before 1200. The details compare
// CODIGONOTA with LIKE('12'), a match as text without numeric conversion.
TEST_F(SaleActionsTest, CustomerSearchOrdersByNameAndMatchesTheDetailsAsText) {
    ASSERT_EQ(SearchByCustomer(*data_, "MARIA"), TLookupOutcome::Found);
    EXPECT_EQ(SaleList(), (std::vector<int>{12, 1200}));
    const std::vector<std::string> expected = {
        "SELECT * FROM SAIDA WHERE ((nfce is null) or (nfce =\"\")) and Cliente LIKE('MARIA%') ORDER BY Cliente\r\n",
        "SELECT * FROM SAIDA WHERE ((nfce is null) or (nfce =\"\")) and Cliente LIKE('MARIA%') ORDER BY Cliente\r\n",
        "SELECT * FROM ItensSaida WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE('12')\r\n",
        "SELECT * FROM Receber WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE('12')\r\n",
        "SELECT * FROM Caixa WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE('12')\r\n",
    };
    ASSERT_GE(statements_.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(statements_.begin(), statements_.begin() + 5), expected);
    EXPECT_EQ(data_->MyItensSaida.RecordCount(), 1);
}

TEST_F(SaleActionsTest, SearchCases) {
    struct Case {
        bool byNumber;
        std::string typed;
        TLookupOutcome outcome;
        std::vector<int> list;
        const char* message;  // UTF-8; "" for none
    };
    // Three spaces do not count as blank: every sale that is neither cancelled nor on an NFC-e is
    // listed, in number order.
    const Case cases[] = {
        {true, "", TLookupOutcome::EmptyInput, {}, "Numero da Nota em Branco !!!"},
        {false, "", TLookupOutcome::EmptyInput, {}, "Nome do Cliente em Branco !!!"},
        {true, "   ", TLookupOutcome::Found, {12, 77, 120, 125, 1200, 1234}, ""},
        {true, "ABC", TLookupOutcome::NotFound, {}, "Numero da Nota não Encontrado!!!"},
        // 13 and 130 are cancelled: the number names a stored sale, which says why.
        {true, "13", TLookupOutcome::NotFound, {}, "A venda 13 já está cancelada"},
        {false, "BIA", TLookupOutcome::NotFound, {}, "Nome do Cliente não Encontrado!!!"},
        {false, "D'AV", TLookupOutcome::Found, {77}, ""},
        {false, "A & B <", TLookupOutcome::Found, {1234}, ""},
        // Typed text is searched for literally: it cannot end the literal.
        {false, "\\') OR 1=1 #", TLookupOutcome::NotFound, {}, "Nome do Cliente não Encontrado!!!"},
        {false, "X\\", TLookupOutcome::NotFound, {}, "Nome do Cliente não Encontrado!!!"},
        {true, "1\\' OR ''='", TLookupOutcome::NotFound, {}, "Numero da Nota não Encontrado!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_.Clear();
        const TLookupOutcome r = c.byNumber ? SearchByNumber(*data_, c.typed) : SearchByCustomer(*data_, c.typed);
        EXPECT_EQ(r, c.outcome);
        // The list is checked only when something was found; NotFound must leave the sale list
        // empty.
        if (r == TLookupOutcome::Found) {
            EXPECT_EQ(SaleList(), c.list);
        }
        if (r == TLookupOutcome::NotFound) {
            EXPECT_EQ(data_->MySaida.RecordCount(), 0);
        }
        // An empty message means no box at all; otherwise exactly one warning titled Atenção.
        if (*c.message) {
            ASSERT_EQ(dialogs_.Shown().size(), 1u);
            EXPECT_EQ(dialogs_.Shown()[0].Text, Ansi(c.message));
            EXPECT_EQ(dialogs_.Shown()[0].Caption, Ansi("Atenção"));
            EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtWarning);
        } else {
            EXPECT_TRUE(dialogs_.Shown().empty());
        }
    }
}

// A backslash in a name is found as typed, whether the server reads
// backslashes as escapes or not.
TEST_F(SaleActionsTest, BackslashInANameIsSearchedLiterally) {
    // 'BARRA\\\\' in the source reaches the server as 'BARRA\\', stored with one backslash. BARRAX
    // is there to catch a backslash read as an escape of the next character.
    Admin().ExecSQL(
        "INSERT INTO saida (Codigonota, Cliente, Tipopagamento) VALUES (300, 'BARRA\\\\', 'DINHEIRO'),"
        " (301, 'BARRAX', 'DINHEIRO')");
    for (bool noEscapes : {false, true}) {
        SCOPED_TRACE(noEscapes);
        // Fresh datasets for each mode, so nothing carries over from the first pass.
        data_ = std::make_unique<TSaleDatasets>(*dm_);
        // The mode is set on the app's connection, where the search runs, not on the admin one.
        if (noEscapes) dm_->MyConnection1.ExecSQL("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
        ASSERT_EQ(SearchByCustomer(*data_, "BARRA\\"), TLookupOutcome::Found);
        EXPECT_EQ(SaleList(), std::vector<int>{300});
        // The quote-breaking text must find nothing in both modes.
        EXPECT_EQ(SearchByCustomer(*data_, "\\') OR 1=1 #"), TLookupOutcome::NotFound);
    }
}

// After a search that finds nothing no action can reach the previous sale.
TEST_F(SaleActionsTest, NotFoundForgetsTheLoadedSaleAndCancellingIsRefused) {
    // Sale 77 loads details, then the failed search must close all three detail queries.
    ASSERT_EQ(SearchByNumber(*data_, "77"), TLookupOutcome::Found);
    ASSERT_EQ(SearchByNumber(*data_, "ABC"), TLookupOutcome::NotFound);
    EXPECT_FALSE(data_->MyItensSaida.Active());
    EXPECT_FALSE(data_->MyReceber.Active());
    EXPECT_FALSE(data_->MyCaixa.Active());
    const AnsiString before = Stored();
    dialogs_.Clear();
    // A refused cancellation writes nothing and opens no SMTP connection.
    EXPECT_EQ(Cancel(), TCancelOutcome::Refused);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(smtp_->Connections(), 0);
}

TEST_F(SaleActionsTest, MovedSaleListIsRefusedAndChangesNothing) {
    ASSERT_EQ(SearchByNumber(*data_, "12"), TLookupOutcome::Found);
    data_->MySaida.Next();  // the operator clicked sale 120; the details are still sale 12's
    const AnsiString before = Stored();
    dialogs_.Clear();
    // The details still belong to sale 12 while the list points at 120, so the cancellation is
    // refused with one warning.
    EXPECT_EQ(Cancel(), TCancelOutcome::Refused);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(Stored(), before);
    // Pumped so that a notice sent in the background would show in Connections.
    Pump();
    EXPECT_EQ(smtp_->Connections(), 0);
}

// The callbacks record the view's calls so their order can be checked.
TEST_F(SaleActionsTest, CancellationReturnsStockDeletesTheDetailsMarksTheSaleAndNotifies) {
    std::vector<AnsiString> status;
    view_.HideCancelButton = [&] { status.push_back("hide"); };
    view_.StartStatus = [&](const AnsiString& t) { status.push_back("start " + t); };
    view_.SetStatus = [&](const AnsiString& t) { status.push_back("set " + t); };
    ASSERT_EQ(SearchByCustomer(*data_, "D'AVILA"), TLookupOutcome::Found);
    statements_.clear();
    ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);

    // No confirmation: the only box is the success message.
    EXPECT_EQ(Boxes(), std::vector<AnsiString>{Ansi("Operação Concluida com Sucesso")});
    EXPECT_EQ(dialogs_.Shown()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(status, (std::vector<AnsiString>{"hide", "start Aguarde um Momento, Por Favor !!!",
                                               "set Verifique se a Nota Foi Cancelada Corretamente !!!"}));
    // Two items of product 5 give +3 in two posts; product 999 is not created.
    int productUpdates = 0;
    for (const std::string& s : statements_)
        if (s.rfind("UPDATE Produto", 0) == 0) ++productUpdates;
    EXPECT_EQ(productUpdates, 2);
    // Before the pump sale 77 shows "-": its cancelado mark comes only with the delivery's status.
    EXPECT_EQ(Stored(),
              "5=13,6=20/1/1/1/12DINHEIRO-,13CANCELADO-,50DINHEIRO-,77CANCELADO-,120DINHEIRO-,"
              "125DINHEIRO-,130CANCELADO-,1200DINHEIRO-,1234CREDIARIO-");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM produto WHERE CodigoProduto = 999"), "0");

    Pump();
    EXPECT_EQ(Value("SELECT cancelado FROM saida WHERE Codigonota = 77"), "S");
    ASSERT_EQ(smtp_->Messages().size(), 1u);
    // Every line of the notice's own progress names the sale it is about.
    EXPECT_EQ(logLines_, (std::vector<AnsiString>{
                             "Iniciando envio do email...Cancelamento de Notas - venda 77",
                             "Configurando envio de email - venda 77", "Configurando envio de email - venda 77",
                             "Configurando envio de email - venda 77",
                             "Iniciando envio do email...Cancelamento de Notas - venda 77",
                             // The scripted relay takes the login in clear text.
                             "Aviso: a senha do email foi enviada sem TLS (SSL=0 e TLS=0 em [GERAL])",
                             "Email enviado com sucesso - Cancelamento de Notas - venda 77"}));
    // The same lines, dated, in today's log file.
    const std::vector<std::string> file = Lines(ReadFile(log_->FileFor(Now())));
    ASSERT_EQ(file.size(), logLines_.size());
    EXPECT_EQ(file.back().substr(0, 10), DateToStr(Now()));
    EXPECT_EQ(file.back().substr(20), "Email enviado com sucesso - Cancelamento de Notas - venda 77");

    // Email2 is empty: the notice goes to Email1 and Email3.
    const Delivered d = Read(smtp_->Messages()[0], dir_ / "m77");
    EXPECT_EQ(d.to, (std::vector<std::string>{"GERENTE|gerente@loja.test", "FISCAL|fiscal@loja.test"}));
}

TEST_F(SaleActionsTest, NoticeBodiesEntryByEntry) {
    ASSERT_EQ(SearchByNumber(*data_, "1234"), TLookupOutcome::Found);
    ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);
    Pump();
    ASSERT_EQ(smtp_->Messages().size(), 1u);
    const Delivered d = Read(smtp_->Messages()[0], dir_ / "m1234");
    // Converted so it can be compared with the heading decoded to UTF-8.
    const std::string date = Cp1252ToUtf8(DateToStr(Now()));

    // The entries as composed (UTF-8 here), each followed by CR LF on the
    // wire; "@" stands for the heading with the clock's time and date.
    const std::string crlf = "\r\n";
    // Entries are joined with CRLF below. An entry that already ends in CRLF becomes its line plus
    // a blank one: the first three entries give "A/C.: …", "", "", then the heading. The 14
    // entries make 26 lines.
    const std::vector<std::string> text = {
        "A/C.: GERENTE" + crlf,
        "",
        "@" + crlf,
        std::string(66, '-'),
        "Nome do Cliente .......................: A & B <LTDA>" + crlf,
        "NºDocumento ...........................: 1234" + crlf,
        "Parcelas ..............................: 2X \"SEM\" JUROS" + crlf,
        crlf,
        "Data de Emissão .......................: 05/03/2024" + crlf,
        "Valor Total Nota R$ .............,.....: 1.234,50" + crlf,
        "Valor Parcela Nota R$ .............,.....: 617,25" + crlf,
        crlf,
        "Nome do Usuario .......................: MARIA" + crlf,
        crlf,
    };
    // The first entry is a single string spanning six lines.
    std::vector<std::string> html = {
        "<html>" + crlf + "<head>" + crlf + crlf +
            "  <meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">" + crlf + "</head>" + crlf +
            "<body text=\"#000000\" bgcolor=\"#FFFFFF\">" + crlf,
        "<p><b>A/C.: GERENTE</b></p>", "@", "<table>"};
    // Each row adds 8 entries. The values are escaped for HTML here, while the text body keeps &,
    // <, > and " as they are.
    auto row = [&](const char* label, const char* tag, const std::string& value) {
        for (const std::string& e :
             {std::string("<tr>"), std::string("<th align='left'>"), std::string(label), std::string("</th>"),
              std::string(tag), value, std::string("</td>"), std::string("</tr>")})
            html.push_back(e);
    };
    row("Nº Documento", "<td>", "1234");
    row("Nome Cliente :", "<td align='rigth'>", "A &amp; B &lt;LTDA&gt;");
    row("Desc.Parcelas : ", "<td>", "2X &quot;SEM&quot; JUROS");
    row("Data de Emissão : ", "<td>", "05/03/2024");
    row("Valor Total Nota R$ :", "<td align='rigth'>", "1.234,50");
    row("Valor da Parcela R$ :", "<td align='rigth'>", "617,25");
    row("Nome do Usuario :", "<td>", "MARIA");
    for (const std::string& e : {std::string("</table>"), std::string("<br />"), "</body>" + crlf + "</html>" + crlf})
        html.push_back(e);

    struct Body {
        const char* name;
        const std::vector<std::string>& entries;
        const std::vector<std::string>& delivered;
        std::string heading;  // how the heading starts; it ends with " - " + date (+ "</b></p>")
        std::string tail;
    };
    for (const Body& b : {Body{"text", text, d.text, "Informações Cancelamento de Venda ", ""},
                          Body{"html", html, d.html,
                               "<p style=\"color:#000000; background-color:#e2fd03;\"><b>Informações de "
                               "Cancelamento da Venda : ",
                               "</b></p>"}}) {
        SCOPED_TRACE(b.name);
        std::string raw;
        for (const std::string& e : b.entries) raw += e + crlf;
        const std::vector<std::string> expected = Lines(raw);
        ASSERT_EQ(b.delivered.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // The heading holds the clock's time, so only its start, its end and its length are
            // checked.
            if (expected[i] == "@") {
                const std::string& h = b.delivered[i];
                EXPECT_EQ(h.rfind(b.heading, 0), 0u) << h;
                const std::string end = " - " + date + b.tail;
                EXPECT_TRUE(h.size() > end.size() && h.compare(h.size() - end.size(), end.size(), end) == 0) << h;
                // The time in the locale's long format sits between them.
                EXPECT_EQ(h.size(), b.heading.size() + 8 + end.size()) << h;
                continue;
            }
            EXPECT_EQ(b.delivered[i], expected[i]) << "line " << i;
        }
    }
    // The component keeps what it composed: the entries themselves.
    EXPECT_EQ(mail_.TextBody.size(), 14u);
    // 4 opening entries, 7 rows of 8 and 3 closing ones: 63 in all.
    EXPECT_EQ(mail_.HtmlBody.size(), 4u + 7 * 8 + 3);
    // The sender name comes from the configuracao row and the address from SMTPREMETENTE.
    EXPECT_EQ(mail_.FromName, "LOJA CENTRO");
    EXPECT_EQ(mail_.From, "avisos@loja.test");
}

// Two notices pending at once, the first refused by its server: each
// delivery marks its own sale.
TEST_F(SaleActionsTest, OverlappingNoticesMarkTheirOwnSales) {
    test::FakeSmtpConfig refusing;
    // The refusing server answers every RCPT with 550, so that delivery fails after connecting.
    refusing.replies["RCPT"] = "550 no such mailbox\r\n";
    test::FakeSmtpServer refuser(refusing);
    // A copy with only the port changed sends the first notice to the refuser.
    TAdminSettings toRefuser = app_->Settings();
    toRefuser.PortaEmail = refuser.Port();

    ASSERT_EQ(SearchByNumber(*data_, "120"), TLookupOutcome::Found);
    ASSERT_EQ(CancelSale(*data_, mail_, *log_, TNoticeContext{toRefuser, "LOJA", "MARIA"}, view_),
              TCancelOutcome::Cancelled);
    ASSERT_EQ(SearchByNumber(*data_, "1200"), TLookupOutcome::Found);
    ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);
    // Both deliveries are still pending, because their UI events have not been processed.
    EXPECT_EQ(RunningMailSenderThreads(), 2);
    Pump();
    // The refused delivery leaves "N", the delivered one "S"; each mark goes to its own sale.
    EXPECT_EQ(Value("SELECT cancelado FROM saida WHERE Codigonota = 120"), "N");
    EXPECT_EQ(Value("SELECT cancelado FROM saida WHERE Codigonota = 1200"), "S");
    // The failure names its sale and the server's reason.
    const std::string failed = "Erro ao enviar email - Cancelamento de Notas - venda 120: ";
    ASSERT_EQ(
        std::count_if(logLines_.begin(), logLines_.end(), [&](const AnsiString& l) { return l.rfind(failed, 0) == 0; }),
        1);
    const auto failure =
        std::find_if(logLines_.begin(), logLines_.end(), [&](const AnsiString& l) { return l.rfind(failed, 0) == 0; });
    EXPECT_NE(failure->find("550 no such mailbox"), std::string::npos) << *failure;
    EXPECT_EQ(std::count(logLines_.begin(), logLines_.end(),
                         "Email enviado com sucesso - Cancelamento de Notas - venda 1200"),
              1);
    // The refuser accepted no message; the other server got only the second notice.
    EXPECT_TRUE(smtp_->Messages().size() == 1 && refuser.Messages().empty());
}

// A sale without details, then a second cancellation in the same run: the
// second notice carries only its own sale and each recipient once.
TEST_F(SaleActionsTest, SaleWithoutDetailsThenASecondCancellation) {
    ASSERT_EQ(SearchByNumber(*data_, "1200"), TLookupOutcome::Found);
    ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);
    // "120" covers 120 and 1200–1209. Sale 1200 is now cancelled, so only 120 is listed.
    ASSERT_EQ(SearchByNumber(*data_, "120"), TLookupOutcome::Found);
    ASSERT_EQ(SaleList(), std::vector<int>{120});
    ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);
    Pump();
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(Codigonota, tipopagamento, cancelado ORDER BY Codigonota) FROM saida"
                    " WHERE Codigonota IN (120, 1200)"),
              "120CANCELADOS,1200CANCELADOS");
    ASSERT_EQ(smtp_->Messages().size(), 2u);
    const Delivered second = Read(smtp_->Messages()[1], dir_ / "second");
    // Two recipients, not four: the shared sender does not add the first notice's.
    EXPECT_EQ(second.to.size(), 2u);
    // With 26 lines, as in the body test, entry 8 is the document line.
    ASSERT_EQ(second.text.size(), 26u);
    EXPECT_EQ(second.text[8], "NºDocumento ...........................: 120");
    EXPECT_EQ(mail_.Header().ToList.size(), 2u);
}

// A real failure midway: everything is as before, the lists show it, and
// no notice goes out.
TEST_F(SaleActionsTest, FailureMidwayRollsEverythingBack) {
    enum Fault { kTrigger, kKill };
    for (Fault fault : {kTrigger, kKill}) {
        SCOPED_TRACE(fault == kTrigger ? "trigger" : "kill");
        // The trigger is dropped each pass, so the kill pass runs without it.
        Admin().ExecSQL("DROP TRIGGER IF EXISTS stop_item");
        // Rejects deleting sale 77's item of product 999, after other writes of the cancellation
        // have run.
        if (fault == kTrigger)
            Admin().ExecSQL(
                "CREATE TRIGGER stop_item BEFORE DELETE ON itenssaida FOR EACH ROW"
                " IF OLD.Codigoproduto = 999 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'bloqueado';"
                " END IF");
        // New datasets for each pass; the previous ones may have lost their connection.
        data_ = std::make_unique<TSaleDatasets>(*dm_);
        // The id of the app's connection, read before the hook is set so the read does not count.
        const AnsiString id = [&] {
            TMyQuery q;
            q.SetConnection(&dm_->MyConnection1);
            q.SQL().SetText("SELECT CONNECTION_ID()");
            q.Open();
            return q.Fields()[0]->AsString();
        }();
        int itemDeletes = 0;
        if (fault == kKill)
            data_->MyItensSaida.OnStatement = [&](const std::string& text) {
                // The second DELETE through the items query kills the app's connection from the
                // admin one, partway through the writes.
                if (text.rfind("DELETE", 0) == 0 && ++itemDeletes == 2) Admin().ExecSQL("KILL CONNECTION " + id);
            };
        ASSERT_EQ(SearchByNumber(*data_, "77"), TLookupOutcome::Found);
        const AnsiString before = Stored();
        dialogs_.Clear();
        // The error comes out of Cancel; no box is shown for it.
        EXPECT_ANY_THROW(Cancel());
        EXPECT_TRUE(dialogs_.Shown().empty());
        // Every table is as before, so the earlier writes were undone.
        EXPECT_EQ(Stored(), before);
        // The lists were read again: sale 77 with all its rows.
        EXPECT_EQ(data_->MyItensSaida.RecordCount(), 3);
        EXPECT_EQ(data_->MyReceber.RecordCount(), 2);
        EXPECT_EQ(data_->MyCaixa.RecordCount(), 1);
        EXPECT_EQ(data_->MySaida.FieldByName("tipopagamento").AsString(), "CREDIARIO");
        Pump();
        // No notice is sent for a cancellation that failed.
        EXPECT_EQ(smtp_->Connections(), 0);
    }
}

// Tables that cannot roll back: the writes run step by step and the log
// says so once.
TEST_F(SaleActionsTest, TablesWithoutTransactionsAreWrittenStepByStep) {
    // A MyISAM table cannot roll back, so the cancellation writes step by step.
    Admin().ExecSQL("ALTER TABLE caixa ENGINE=MyISAM");
    for (const char* sale : {"77", "1200"}) {
        ASSERT_EQ(SearchByNumber(*data_, sale), TLookupOutcome::Found);
        ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);
    }
    Pump();
    // One log line across both cancellations.
    EXPECT_EQ(std::count(logLines_.begin(), logLines_.end(),
                         Ansi("Tabelas sem suporte a transação: as alterações são gravadas passo a passo")),
              1);
    // Sales 13 and 130 from the seed, plus 77 and 1200.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM saida WHERE tipopagamento = 'CANCELADO'"), "4");
}

// A log folder that cannot be made stops nothing.
TEST_F(SaleActionsTest, UnwritableLogDoesNotStopACancellation) {
    // A plain file stands where a folder is needed, so the log folder under it cannot be created.
    std::ofstream(dir_ / "file") << "x";
    log_ = std::make_unique<TProcessLog>((dir_ / "file" / "logs").string());
    ASSERT_EQ(SearchByNumber(*data_, "77"), TLookupOutcome::Found);
    ASSERT_EQ(Cancel(), TCancelOutcome::Cancelled);
    Pump();
    // The sale is still cancelled and marked after the notice.
    EXPECT_EQ(Value("SELECT CONCAT(tipopagamento, cancelado) FROM saida WHERE Codigonota = 77"), "CANCELADOS");
}

}  // namespace
}  // namespace nota
