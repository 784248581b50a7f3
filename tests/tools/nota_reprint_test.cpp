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

#include "app/store_fixture.h"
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
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco, Codigocliente, Cliente, Data) VALUES"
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
    Result Run(const std::string& args, const std::string& config = {}) {
        const std::string errFile = dir + "tool.err";
        Result r;
        r.out = Capture("NOTA_LOCALE=pt_BR " + std::string(NOTA_REPRINT_TOOL) + " " + args + " --config '" +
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
