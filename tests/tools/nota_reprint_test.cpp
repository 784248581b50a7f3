// nota-reprint run as a program on a test store, as support staff run it:
// the receipt in each file format, the A4 report as PDF, and every failure
// ending in a message and a non-zero exit with nothing half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>

#include "app/store_fixture.h"
#include "support/fake_server.h"
#include "support/packet_bytes.h"
#include "support/print_listener.h"

namespace nota {
namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Capture(const std::string& command, int* code = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class NotaReprintTest : public test::StoreTest {
protected:
    void SetUp() override {
        test::StoreTest::SetUp();
        if (HasFatalFailure()) return;
        connection.ExecSQL(Ansi(
            "INSERT INTO configuracao (Nome, Tel1) VALUES ('LOJA CENTRO', '(12) 3456-7890');"
            "INSERT INTO saida (Codigonota, Data, Codigocliente, Cliente, Descparcela, Total, Tipopagamento) VALUES"
            " (12, '2024-03-05', 7, 'ANA', '2X', 20.11, 'CREDIARIO'),"
            " (120, '2024-03-06', 8, 'BIA', 'VENDA À VISTA', 9, 'DINHEIRO'),"
            " (13, '2024-03-07', 9, 'CAIO', '1X', 5, 'CANCELADO');"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco, Codigocliente, Cliente, Data) "
            "VALUES"
            " (12, 3, 'CANETA AZUL', 2, 10.005, 7, 'ANA', '2024-03-05'),"
            " (12, 45, 'CLIPE', 1, 0.10, 7, 'ANA', '2024-03-05'),"
            " (120, 9, 'CADERNO GRANDE', 1, 9, 8, 'BIA', '2024-03-06');"
            "INSERT INTO receber (CodigoNota, DataEmissao, CodigoFuncionario, CodigoCliente, Nome, DescParcela, "
            "DataVenc, Valor, DataQuitacao) VALUES"
            " ('12', '2024-03-05', 4, 7, 'ANA', '2X', '2024-04-05', 10.06, '2024-04-02'),"
            " ('12', '2024-03-05', 4, 7, 'ANA', '2X', '2024-05-05', 10.05, NULL);"));
        dir = ::testing::TempDir() + "reprint_" + database + "/";
        ::mkdir(dir.c_str(), 0755);
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir + "'").c_str());
        test::StoreTest::TearDown();
    }
    // `asUser`: a command put in front of the tool (to run it as another
    // user, say).
    Result Run(const std::string& args, const std::string& config = {}, const std::string& asUser = {}) {
        const std::string errFile = dir + "tool.err";
        Result r;
        r.out = Capture("NOTA_LOCALE=pt_BR " + asUser + std::string(NOTA_REPRINT_TOOL) + " " + args + " --config '" +
                            (config.empty() ? ini : config) + "' 2>'" + errFile + "'",
                        &r.code);
        r.err = ReadFile(errFile);
        return r;
    }
    std::string dir;
};

TEST_F(NotaReprintTest, ReceiptAsTextPrinterStreamSavedReportAndPdf) {
    Result r = Run("12 --receipt " + dir + "nota12.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = ReadFile(dir + "nota12.txt");
    EXPECT_NE(text.find("LOJA CENTRO"), std::string::npos);
    EXPECT_NE(text.find("CANETA AZUL"), std::string::npos);
    EXPECT_NE(text.find("20,01"), std::string::npos);
    EXPECT_NE(text.find("Valor Total"), std::string::npos);
    EXPECT_EQ(text.find("CADERNO"), std::string::npos) << "sale 120 is not sale 12";
    std::istringstream lines(text);
    std::string line;
    int totals = 0;
    while (std::getline(lines, line))
        if (line.find("20,11") != std::string::npos) ++totals;
    EXPECT_EQ(totals, 2) << "the total and the amount to pay\n" << text;
    EXPECT_NE(text.find("Aberto"), std::string::npos);
    EXPECT_NE(text.find("Pago"), std::string::npos);

    r = Run("12 --receipt " + dir + "nota12.rtx");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "nota12.rtx").rfind("<< TextPrinter", 0), 0u);

    r = Run("12 --receipt " + dir + "nota12.prn");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string prn = ReadFile(dir + "nota12.prn");
    EXPECT_NE(prn.find("\x1b"), std::string::npos) << "the Epson codes";
    EXPECT_NE(prn.find("VOLTE SEMPRE"), std::string::npos);

    r = Run("12 --receipt " + dir + "nota12.pdf");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string pdf = Capture("pdftotext -enc UTF-8 '" + dir + "nota12.pdf' -");
    EXPECT_NE(pdf.find("NAO VALE COMO CUPOM FISCAL"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("20,11"), std::string::npos) << pdf;
}

TEST_F(NotaReprintTest, A4ReportOfExactlyTheSaleAsPdf) {
    Result r = Run("12 --a4 " + dir + "nota12.pdf");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string pdf = Capture("pdftotext -enc UTF-8 '" + dir + "nota12.pdf' -");
    EXPECT_NE(pdf.find("LOJA CENTRO"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("CANETA AZUL"), std::string::npos);
    EXPECT_NE(pdf.find("Qtd.Itens Listados => 2"), std::string::npos) << pdf;
    EXPECT_EQ(pdf.find("CADERNO"), std::string::npos) << "12 is not a prefix search";
}

TEST_F(NotaReprintTest, FailuresEndWithAMessageAndNoOutput) {
    const std::string badIni = dir + "Admin_down.ini";
    std::ofstream(badIni) << "[LOCAL]\nPORTA=1\nSERVIDOR=127.0.0.1\nBANCO=" << database
                          << "\n[CANCELAMENTO]\nDBUSUARIO=" << env.User << "\nDBSENHA=" << env.Password << "\n";
    struct Case {
        std::string args, config;
        int code;
        std::string message;
        std::string output;  // must not exist afterwards
    } cases[] = {
        {"11 --receipt " + dir + "a.txt", "", 2, "sale 11 not found", dir + "a.txt"},
        {"1 --receipt " + dir + "b.txt", "", 2, "sale 1 not found", dir + "b.txt"},  // the search finds 12 and 120
        {"13 --a4 " + dir + "c.pdf", "", 2, "sale 13 not found", dir + "c.pdf"},     // cancelled
        {"12 --receipt " + dir + "d.txt", badIni, 2, "nota-reprint: ", dir + "d.txt"},
        {"12 --receipt " + dir + "no/such/dir/e.txt", "", 2, "nota-reprint: ", ""},
        {"12 --a4 " + dir + "no/such/dir/f.pdf", "", 2, "nota-reprint: ", ""},
        {"12 --a4 " + dir + "g.txt", "", 1, "the A4 report is written as .pdf", dir + "g.txt"},
        {"12 --receipt " + dir + "h.doc", "", 1, ".rtx, .prn, .txt or .pdf", dir + "h.doc"},
        {"12X --receipt " + dir + "i.txt", "", 1, "not a number", dir + "i.txt"},
        {"12 " + dir + "j.txt", "", 1, "one sale at a time", dir + "j.txt"},
        {"12 --printer x", "", 1, "say --receipt or --a4", ""},
        {"12 --receipt --printer nota-no-such-printer", "", 2, "unknown printer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Run(c.args, c.config);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (!c.output.empty()) {
            EXPECT_FALSE(Exists(c.output));
        }
    }
}

// A scripted database server that records any login it is sent.
class LoginRecorder {
public:
    LoginRecorder() {
        server_.Send(test::Packet(0, test::Greeting()));
        server_.ReceivePacket();
        server_.Start();
    }
    int Port() const { return server_.Port(); }
    // The logins received; ends the recorder (a connection of our own
    // releases it if the tool never came).
    size_t Logins() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(server_.Port()));
        (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::close(fd);
        server_.Join();
        return server_.Packets().size();
    }

private:
    test::TFakeServer server_;
};

// No password is built into the tool: without the login in its settings,
// or with settings it cannot read, it says which file and which keys, ends
// with code 2, and no server hears a login.
TEST_F(NotaReprintTest, WithoutItsLoginSettingsItStopsBeforeAnyLogin) {
    LoginRecorder server;
    const std::string noSection = dir + "Admin_nosection.ini";
    std::ofstream(noSection) << "[LOCAL]\nPORTA=" << server.Port() << "\nSERVIDOR=127.0.0.1\nBANCO=" << database
                             << "\n";
    const std::string userOnly = dir + "Admin_useronly.ini";
    std::ofstream(userOnly) << "[LOCAL]\nPORTA=" << server.Port()
                            << "\nSERVIDOR=127.0.0.1\n[CANCELAMENTO]\nDBUSUARIO=root\n";
    // Readable by its owner only, as the store installs it; the tool runs
    // as another user (as root, by switching; otherwise the file is closed
    // to everyone).
    const std::string closed = dir + "Admin_closed.ini";
    std::ofstream(closed) << "[LOCAL]\nPORTA=" << server.Port() << "\nSERVIDOR=127.0.0.1\n[CANCELAMENTO]\nDBSENHA=x\n";
    std::string other;
    if (::getuid() == 0) {
        ::chmod(closed.c_str(), 0600);
        other = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    } else {
        ::chmod(closed.c_str(), 0);
    }
    struct Case {
        std::string config, asUser, message;
    } cases[] = {
        {noSection, "", "defina DBUSUARIO e DBSENHA na seção [CANCELAMENTO] do arquivo de configuração " + noSection},
        {userOnly, "", "defina DBUSUARIO e DBSENHA na seção [CANCELAMENTO] do arquivo de configuração " + userOnly},
        {dir + "nenhum.ini", "", "defina DBUSUARIO e DBSENHA"},
        {closed, other, "Não foi possível ler o arquivo de configuração " + closed + " (sem permissão de leitura)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        const Result r = Run("12 --receipt " + dir + "nota.txt", c.config, c.asUser);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(dir + "nota.txt"));
    }
    EXPECT_EQ(server.Logins(), 0u) << "a login was sent without settings";
}

// A product named with the cash drawer's command (ESC p), a customer with a
// printer reset (ESC @) and a store phone with a form feed: reprinted to the
// printer stream, the names come out as text; the engine's own codes stay.
TEST_F(NotaReprintTest, StoredControlBytesNeverReachThePrinter) {
    connection.ExecSQL(
        "UPDATE configuracao SET Tel1 = CONCAT('(12) 3456', CHAR(12), '-7890');"
        "INSERT INTO saida (Codigonota, Data, Codigocliente, Cliente, Descparcela, Total, Tipopagamento) VALUES"
        " (15, '2024-03-08', 7, 'ANA', '1X', 3, 'CREDIARIO');"
        "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco, Codigocliente, Cliente, Data) VALUES"
        " (15, 8, CONCAT('GAV', CHAR(27), 'p', CHAR(0), CHAR(25), CHAR(127), 'ETA'), 1, 3, 7, 'ANA', '2024-03-08');"
        "INSERT INTO receber (CodigoNota, DataEmissao, CodigoFuncionario, CodigoCliente, Nome, DescParcela, "
        "DataVenc, Valor) VALUES ('15', '2024-03-08', 4, 7, CONCAT('ANA', CHAR(27), '@', CHAR(13), CHAR(10), 'X'),"
        " CONCAT('1X', CHAR(7)), '2024-04-08', 3);");
    Result r = Run("15 --receipt " + dir + "nota15.prn");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string prn = ReadFile(dir + "nota15.prn");
    EXPECT_NE(prn.find("GAVpETA"), std::string::npos);
    EXPECT_NE(prn.find("ANA@X"), std::string::npos);
    EXPECT_NE(prn.find("(12) 3456-7890"), std::string::npos);
    EXPECT_NE(prn.find("Condicao de Pagto.:1X"), std::string::npos);
    EXPECT_EQ(prn.find("\x1bp"), std::string::npos) << "the drawer command from the product name";
    EXPECT_EQ(prn.find("\x1b@\r\n"), std::string::npos) << "the reset from the customer name";
    EXPECT_NE(prn.find("\x1b"), std::string::npos) << "the engine's own codes";

    // The saved report keeps one entry per line: a line break in a stored
    // name cannot add an entry (a raw-code one, say) of its own.
    r = Run("15 --receipt " + dir + "nota15.rtx");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string rtx = ReadFile(dir + "nota15.rtx");
    EXPECT_NE(rtx.find("ANA@X"), std::string::npos);
    EXPECT_EQ(rtx.find("ANA\x1b"), std::string::npos);
    EXPECT_EQ(rtx.find("\r\nX"), std::string::npos);
}

// A symbolic link at the output path (planted in a shared folder, say) is
// neither written through nor replaced: the tool refuses, the file it
// points at and the link stay as they were, and no temporary file is left.
TEST_F(NotaReprintTest, AnOutputPathThatIsALinkIsLeftAlone) {
    namespace fs = std::filesystem;
    const std::string victim = dir + "protegido.cfg";
    std::ofstream(victim) << "conteudo original";
    for (const std::string& args :
         {std::string("--receipt saida.txt"), std::string("--receipt saida.prn"), std::string("--receipt saida.rtx"),
          std::string("--receipt saida.pdf"), std::string("--a4 saida.pdf")}) {
        SCOPED_TRACE(args);
        const std::string link = dir + args.substr(args.find(' ') + 1);
        fs::remove(link);
        fs::create_symlink(victim, link);
        const Result r = Run("12 " + args.substr(0, args.find(' ') + 1) + link);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), victim);
        EXPECT_EQ(ReadFile(victim), "conteudo original");
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
        fs::remove(link);
    }
    // A plain file there is replaced.
    std::ofstream(dir + "saida.txt") << "antigo";
    ASSERT_EQ(Run("12 --receipt " + dir + "saida.txt").code, 0);
    EXPECT_NE(ReadFile(dir + "saida.txt").find("CANETA AZUL"), std::string::npos);
}

// The private spooler's raw queue (scripts/cups.sh): the printer gets
// exactly the bytes the .prn file holds.
TEST_F(NotaReprintTest, ReceiptOnThePrinterIsThePrinterStream) {
    if (!std::getenv("CUPS_SERVER") || !std::getenv("NOTA_PRINT_PORT"))
        GTEST_FAIL() << "the private spooler is not running: run through scripts/test.sh";
    Result r = Run("12 --receipt " + dir + "nota12.prn");
    ASSERT_EQ(r.code, 0) << r.err;
    test::TPrintListener printer(std::atoi(std::getenv("NOTA_PRINT_PORT")));
    r = Run("12 --receipt --printer nota-raw");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("sent to nota-raw"), std::string::npos) << r.out;
    std::string got;
    ASSERT_TRUE(printer.Receive(got, 30000));
    EXPECT_EQ(got, ReadFile(dir + "nota12.prn"));
}

}  // namespace
}  // namespace nota
