// The job and its placing operations: entry strings, sorting, centring,
// value masks, the numbered errors and the life cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/exceptions.h"
#include "support/error_of.h"
#include "textprint/entry.h"
#include "textprint_test_support.h"

namespace nota::test {
namespace {

using test::Entries;
using test::TRecordingUi;

// Each test resets the shared job, uses Brazilian formatting, records UI calls and turns port
// testing off.
class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetJob();
        SetFormatSettings(BrazilianFormatSettings());
        tp.SetUi(&ui);
        tp.TestarPorta = false;
    }
    TRecordingUi ui;
    TTextPrinter tp;
};

TEST_F(JobTest, EntryHoldsPageLineColumnStoredStyleKindAndText) {
    tp.FonteTamanhoPadrao = TSize::S20cpp;
    ASSERT_TRUE(tp.Abrir());
    EXPECT_TRUE(tp.ImpF(1, 10, "AB", 0));
    EXPECT_TRUE(tp.ImpF(2, 1, "x", 1));  // bold flag is stored as 2
    EXPECT_TRUE(tp.ImpF(3, 1, "y", 2));  // italic flag is stored as 1
    // 1|4|64 is 69; bold moves from 1 to 2, giving 70. With nonzero flags, the default size's 128
    // is not added.
    EXPECT_TRUE(tp.ImpF(4, 1, "z", 1 | 4 | 64));
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"0001001010128TAB", "0001002001002Tx", "0001003001001Ty", "0001004001070Tz"}));
}

TEST_F(JobTest, DefaultFlagsComeFromDefaultSizeAndStyles) {
    tp.FonteTamanhoPadrao = TSize::S12cpp;
    tp.FonteEstiloPadrao = {TEstilo::Snegrito, TEstilo::Ssublinhado};
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "a");
    // flags 32 + 1 + 4 = 37, stored with bold as 2: 38
    EXPECT_EQ(Entries(), std::vector<std::string>{"0001001001038Ta"});
    // S12cpp also sets the job's default pitch, which the centring factor is measured against.
    EXPECT_EQ(TextJob().defaultPitch, 12);
}

// Entries sort by the zero-padded page and line, so page 5 comes after page 3. At the same
// position, text compares without case, so "a" comes before "B", and the two equal "a" entries
// both stay.
TEST_F(JobTest, ListIsSortedByPositionThenTextWithoutCaseAndKeepsDuplicates) {
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(5, 1, "linha cinco");
    tp.Imp(3, 1, "linha tres");
    tp.Imp(3, 1, "B");
    tp.Imp(3, 1, "a");
    tp.Imp(3, 1, "a");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"0001003001016Ta", "0001003001016Ta", "0001003001016TB",
                                                   "0001003001016Tlinha tres", "0001005001016Tlinha cinco"}));
}

// The text of a failure, UTF-8 for readable assertions.
std::string Failure(const std::function<void()>& op) { return Cp1252ToUtf8(ErrorOf<ETextPrinterError>(op)); }

// The position error text; a line or column of 0, or of 1000 or more, gives this error.
const char* const kInvalidPosition = "TEXTPRINTER: Posição de Impressão inválida, Linha/Coluna devem ser > 0";

TEST_F(JobTest, InvalidPositionIsRaisedEvenWithoutAJobAndNeverGoesToOnErro) {
    int erros = 0;
    tp.OnErro = [&](TTextPrinter*, const AnsiString&) { ++erros; };
    // No job is open here, so the position check comes before the not-opened check that would give
    // error #06.
    EXPECT_EQ(Failure([&] { tp.Imp(0, 5, "x"); }), kInvalidPosition);
    EXPECT_EQ(Failure([&] { tp.Imp(5, 0, "x"); }), kInvalidPosition);
    try {
        tp.Imp(0, 5, "x");
    } catch (const ETextPrinterError& e) {
        // The position error carries number 0, unlike the numbered "Erro #NN" errors.
        EXPECT_EQ(e.Numero(), 0);
        EXPECT_EQ(e.Kind(), TMessageKind::Warning);  // shown with the warning icon, as before
    }
    EXPECT_EQ(erros, 0);
    EXPECT_TRUE(ui.messages.empty());  // the engine shows nothing itself
}

TEST_F(JobTest, PositionsTheEntryFieldsCannotHoldAreRefused) {
    ASSERT_TRUE(tp.Abrir());
    // 999 is the largest value a 3-digit line or column field can hold.
    EXPECT_TRUE(tp.Imp(999, 999, "ok"));
    EXPECT_EQ(Failure([&] { tp.Imp(1000, 1, "a"); }), kInvalidPosition);
    EXPECT_EQ(Failure([&] { tp.Imp(1, 1000, "b"); }), kInvalidPosition);
    EXPECT_EQ(Entries(), std::vector<std::string>{"0001999999016Tok"});
}

TEST_F(JobTest, EmptyTextAddsNothing) {
    ASSERT_TRUE(tp.Abrir());
    // Empty text still returns true, so callers see success although no entry exists.
    EXPECT_TRUE(tp.ImpF(1, 1, "", 0));
    EXPECT_TRUE(Entries().empty());
}

// ImpCentralizado: the shift arithmetic with its banker's rounding.
struct CentreCase {
    // The default size sets the pitch the style's width is measured against; expectedColumn is the
    // column where the entry lands.
    TSize defaultSize;
    int column;
    int length;
    TEstiloTexto style;
    int expectedColumn;
};

// Runs the centring cases on the JobTest fixture.
class CentreTest : public JobTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentreTest, PlacesTextAtShiftedColumn) {
    const CentreCase& c = GetParam();
    tp.FonteTamanhoPadrao = c.defaultSize;
    ASSERT_TRUE(tp.Abrir());
    // The text is length copies of 'x', so only its length matters.
    ASSERT_TRUE(tp.ImpCentralizado(1, c.column, std::string(static_cast<size_t>(c.length), 'x'), c.style));
    TEntry e;
    // Reads the column back from the first stored entry.
    ASSERT_TRUE(ParseEntry(Entries().at(0), e));
    EXPECT_EQ(e.column, c.expectedColumn);
}

// Following the case comments, the shift is (length × factor × 10000 / 2 − 4900) / 10000, rounded,
// taken from the column and clamped at 1; e.g. 4 characters at factor 1 give 15100 / 10000 = 1.51,
// a shift of 2, so column 10 becomes 8, while 6 characters at column 1 would go to −2 and stay at
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CentreTest,
    ::testing::Values(CentreCase{TSize::S20cpp, 25, 12, 16, 13},   // factor 2.0
                      CentreCase{TSize::S20cpp, 25, 12, 0, 19},    // style 0: factor 1.0
                      CentreCase{TSize::S10cpp, 1, 6, 0, 1},       // never below column 1
                      CentreCase{TSize::S10cpp, 10, 1, 0, 10},     // one character does not move
                      CentreCase{TSize::S10cpp, 10, 2, 0, 9},      // 2 -> 1
                      CentreCase{TSize::S10cpp, 10, 3, 0, 9},      // 3 -> 1
                      CentreCase{TSize::S10cpp, 10, 4, 0, 8},      // 4 -> 2
                      CentreCase{TSize::S10cpp, 10, 5, 0, 8},      // 5 -> 2
                      CentreCase{TSize::S10cpp, 40, 10, 128, 38},  // 20 cpi on 10: (25000-4900)/1e4 = 2.01
                      CentreCase{TSize::S10cpp, 40, 10, 8, 30},    // expanded: (100000-4900)/1e4 = 9.51 -> 10
                      CentreCase{TSize::S17cpp, 40, 10, 16, 32},   // 1.71: (85500-4900)/1e4 = 8.06 -> 8
                      CentreCase{TSize::S10cpp, 40, 1, 8, 39}));   // one expanded char: 1 x 20000 / 2 / 1e4 = 1

TEST_F(JobTest, ImpValorPadsToTheMaskWidth) {
    ASSERT_TRUE(tp.Abrir());
    // The mask is 10 characters wide and "1.234,50" is 8, so two spaces are padded on the left.
    ASSERT_TRUE(tp.ImpValor(5, 50, "###,##0.00", 1234.5, 0));
    // The negative section formats -2 as "(2,00)", 6 characters, which is wider than 4 and is left
    // whole.
    ASSERT_TRUE(tp.ImpValor(6, 1, "0.00;(0.00)", -2, 0));  // width from the first ";": 4
    ASSERT_TRUE(tp.ImpValor(7, 1, "00;x", 7, 0));          // ";" third character: width 2
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"0001005050016T  1.234,50", "0001006001016T(2,00)", "0001007001016T07"}));
}

// Without OnErro a numbered error is raised with its number and text; with
// OnErro the event takes it instead and the operation returns false.
TEST_F(JobTest, NumberedErrorsGoToOnErroWhenAssignedElseAreRaised) {
    struct Case {
        const char* name;
        std::function<bool(TTextPrinter&)> op;
        int numero;
        const char* text;
    };
    // NovaPagina reports the same #06 error as Imp and Impf.
    const Case cases[] = {
        {"Fechar", [](TTextPrinter& p) { return p.Fechar(); }, 2, "Erro #02 - (FECHAR) Relatório não foi aberto..."},
        {"Imp", [](TTextPrinter& p) { return p.Imp(1, 1, "x"); }, 6,
         "Erro #06 - (IMP/IMPF) Relatório não foi aberto..."},
        {"NovaPagina", [](TTextPrinter& p) { return p.NovaPagina(); }, 6,
         "Erro #06 - (IMP/IMPF) Relatório não foi aberto..."},
        {"Setup", [](TTextPrinter& p) { return p.Setup(); }, 5, "Erro #05 - (SETUP) Relatório não foi aberto..."},
        {"Abortar", [](TTextPrinter& p) { return p.Abortar(); }, 8, "Erro #08 - (ABORTAR) Relatório não foi aberto..."},
    };
    for (const Case& c : cases) {
        // Each run starts with no job open, so every operation fails as not opened.
        test::ResetJob();
        tp.OnErro = nullptr;
        int numero = -1;
        std::string text;
        try {
            c.op(tp);
        } catch (const ETextPrinterError& e) {
            numero = e.Numero();
            text = Cp1252ToUtf8(e.Message());
        }
        EXPECT_EQ(numero, c.numero) << c.name;
        EXPECT_EQ(text, c.text) << c.name;

        test::ResetJob();
        std::vector<std::string> erros;
        tp.OnErro = [&](TTextPrinter*, const AnsiString& m) { erros.push_back(Cp1252ToUtf8(m)); };
        bool result = true;
        // With OnErro assigned, the operation neither throws nor succeeds, and the handler gets
        // the message exactly once.
        EXPECT_NO_THROW(result = c.op(tp)) << c.name;
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(erros, std::vector<std::string>{c.text}) << c.name;
    }
    EXPECT_TRUE(ui.messages.empty());  // the engine shows nothing itself
}

// Abortar without a job still leaves the engine aborted and fires OnCancel,
// after OnErro has heard of the error, or before the error is raised.
TEST_F(JobTest, AbortarWithoutAJobStillCancels) {
    std::vector<std::string> events;
    tp.OnCancel = [&](TTextPrinter*) { events.push_back("Cancel"); };
    // Even when the error is raised, OnCancel has already run and the job is marked aborted.
    EXPECT_THROW(tp.Abortar(), ETextPrinterError);
    EXPECT_EQ(events, std::vector<std::string>{"Cancel"});
    EXPECT_TRUE(TextJob().aborted);
    events.clear();
    tp.OnErro = [&](TTextPrinter*, const AnsiString&) { events.push_back("Erro"); };
    // With OnErro set, Abortar returns false, and OnErro fires before OnCancel.
    EXPECT_FALSE(tp.Abortar());
    EXPECT_EQ(events, (std::vector<std::string>{"Erro", "Cancel"}));
}

TEST_F(JobTest, SecondAbrirKeepsTheOpenJobAndItsEntries) {
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "fica");
    // The second Abrir raises #01 but does not touch the open job or its entry.
    EXPECT_EQ(Failure([&] { (void)tp.Abrir(); }), "Erro #01 - (ABRIR) Relatório já foi aberto...");
    EXPECT_TRUE(TextJob().open);
    EXPECT_EQ(Entries().size(), 1u);
}

// The job is shared state: a second component writes into the job the first opened, and its own
// Abrir is refused.
TEST_F(JobTest, JobIsSharedByEveryComponent) {
    TTextPrinter other;
    other.SetUi(&ui);
    ASSERT_TRUE(tp.Abrir());
    EXPECT_TRUE(other.Imp(2, 2, "outro"));
    EXPECT_THROW((void)other.Abrir(), ETextPrinterError);
    EXPECT_EQ(Entries(), std::vector<std::string>{"0001002002016Toutro"});
}

// Abortar empties the entries; Fechar on the aborted job returns true with no message, and
// OnCancel fires only once.
TEST_F(JobTest, AbortarThenFecharIsASilentSuccess) {
    int cancels = 0;
    tp.OnCancel = [&](TTextPrinter*) { ++cancels; };
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    EXPECT_TRUE(tp.Abortar());
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(tp.Fechar());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(cancels, 1);
    ASSERT_TRUE(tp.Abrir());  // the aborted state is left by Abrir
}

// Preview replaces printing: OnBeforePrint never fires, and NewPage and BeforeNewPage carry
// NumeroPaginaInicial, 3. After the preview Fechar closes the job and clears its entries.
TEST_F(JobTest, EventsOfAPreviewedJobInOrder) {
    std::vector<std::string> events;
    tp.OnNewPage = [&](TTextPrinter*, int p) { events.push_back("NewPage " + std::to_string(p)); };
    tp.OnBeforeNewPage = [&](TTextPrinter*, int p) { events.push_back("BeforeNewPage " + std::to_string(p)); };
    tp.OnPreview = [&](TTextPrinter*) { events.push_back("Preview"); };
    tp.OnBeforePrint = [&](TTextPrinter*, bool&) { events.push_back("BeforePrint"); };
    tp.OpcoesPreview.Preview = true;
    tp.NumeroPaginaInicial = 3;
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "x");
    ASSERT_TRUE(tp.Fechar());
    EXPECT_EQ(events, (std::vector<std::string>{"NewPage 3", "BeforeNewPage 3", "Preview"}));
    EXPECT_EQ(ui.previews, 1);
    EXPECT_FALSE(TextJob().open);
    EXPECT_TRUE(Entries().empty());
}

// "New 1" fires at Abrir; NovaPagina fires "Before 1" then "New 2", and later entries get page
// field 0002.
TEST_F(JobTest, NovaPaginaMovesLaterEntriesToTheNextPage) {
    std::vector<std::string> events;
    tp.OnNewPage = [&](TTextPrinter*, int p) { events.push_back("New " + std::to_string(p)); };
    tp.OnBeforeNewPage = [&](TTextPrinter*, int p) { events.push_back("Before " + std::to_string(p)); };
    ASSERT_TRUE(tp.Abrir());
    tp.Imp(1, 1, "um");
    ASSERT_TRUE(tp.NovaPagina());
    tp.Imp(1, 1, "dois");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"0001001001016Tum", "0002001001016Tdois"}));
    EXPECT_EQ(events, (std::vector<std::string>{"New 1", "Before 1", "New 2"}));
    EXPECT_EQ(tp.TotalPaginas(), 2);
}

// An empty job reports 9999; otherwise the highest page field counts, whatever the order the
// entries were added in.
TEST_F(JobTest, TotalPaginasIsTheHighestPageOr9999WhenEmpty) {
    ASSERT_TRUE(tp.Abrir());
    EXPECT_EQ(tp.TotalPaginas(), 9999);
    TextJob().entries.Add("0007001001016Tx");
    TextJob().entries.Add("0002001001016Ty");
    EXPECT_EQ(tp.TotalPaginas(), 7);
}

// The page range and copies come back as strings and are stored as numbers on the job, and the
// model change rebuilds the job's control codes.
TEST_F(JobTest, SetupAppliesTheChoiceToTheJobAndTheProperties) {
    ASSERT_TRUE(tp.Abrir());
    TSetupChoice c;
    c.model = TModelo::Rima;
    c.allPages = false;
    c.firstPage = "5";
    c.lastPage = "7";
    c.copies = "3";
    c.preview = true;
    ui.setupAnswer = c;
    EXPECT_TRUE(tp.Setup());
    EXPECT_EQ(tp.Impressora, TModelo::Rima);
    EXPECT_TRUE(tp.OpcoesPreview.Preview);
    EXPECT_EQ(TextJob().firstPage, 5);
    EXPECT_EQ(TextJob().lastPage, 7);
    EXPECT_EQ(TextJob().copies, 3);
    EXPECT_EQ(TextJob().codes.cpi10, std::string("\x1e"
                                                 "0"));  // codes rebuilt for the new model
    ASSERT_TRUE(ui.setupSeen);
    EXPECT_TRUE(ui.setupSeen->showCancel);
}

TEST_F(JobTest, SetupCancelAbortsTheJobAndALaterFecharIsSilent) {
    ASSERT_TRUE(tp.Abrir());
    // An empty answer stands for cancel: Setup returns false and closes the job, and a later
    // Fechar then returns true with no message.
    ui.setupAnswer.reset();
    EXPECT_FALSE(tp.Setup());
    EXPECT_FALSE(TextJob().open);
    EXPECT_TRUE(tp.Fechar());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JobTest, SetupWithAnEmptyCopiesFieldFailsWithTheConversionMessage) {
    ASSERT_TRUE(tp.Abrir());
    TSetupChoice c;
    c.model = TModelo::HP;
    c.copies = "";
    ui.setupAnswer = c;
    // The empty copies field fails conversion with EConvertError, not an ETextPrinterError, so
    // OnErro has no part in it.
    EXPECT_THROW((void)tp.Setup(), EConvertError);
    EXPECT_EQ(tp.Impressora, TModelo::HP);  // taken before the failing field
}

}  // namespace
}  // namespace nota::test
