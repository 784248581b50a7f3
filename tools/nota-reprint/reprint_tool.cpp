/*
 * Finds one sale in the database configured by Admin.ini or --config and reprints it. The reprint
 * is either the receipt roll through TTextPrinter or the A4 band report, saved to a file chosen by
 * its extension or printed on a named spooler printer. Parse checks the whole option combination
 * first. RunReprintTool then starts Qt, installs ToolUi both as the text-printer UI and as the
 * dialog service, opens the data module and confirms the exact sale number before calling Receipt
 * or A4. Any message shown during the output step gives exit code 2.
 */
#include "reprint_tool.h"

#include <QGuiApplication>
#include <QPrinter>
#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/receipt_roll.h"
#include "app/rpt_venda_a4.h"
#include "app/sale_datasets.h"
#include "app/sale_lookup.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "core/numfmt.h"
#include "report/page_painter.h"
#include "report/page_store.h"
#include "report/window/report_printing.h"
#include "textprint/print_job.h"
#include "textprint/printers.h"
#include "textprint/text_printer.h"
#include "textprint/window/pdf_export.h"
#include "version_option.h"

namespace nota {
namespace {

// Printed after every parse error, which exits with code 1.
const char* const kUsage =
    "usage: nota-reprint SALE --receipt OUT.{rtx,prn,txt,pdf} [--config Admin.ini]\n"
    "       nota-reprint SALE --a4 OUT.pdf [--config Admin.ini]\n"
    "       nota-reprint SALE (--receipt | --a4) --printer NAME [--config Admin.ini]\n"
    "\n"
    "Reprints sale SALE as the program's \"Imprimir Venda\" does: on the receipt roll or as\n"
    "the A4 report, saved to OUT (the format by its extension) or printed on the spooler's\n"
    "printer NAME. The database comes from Admin.ini beside this program (the installed\n"
    "/opt/cancelamento-notas/Admin.ini, also through the link on the PATH), or from --config.\n";

// Messages of the engine and of the search go to stderr; any message means
// the job did not do all it should.
class ToolUi : public TConsoleTextPrinterUi, public TConsoleDialogService {
public:
    explicit ToolUi(std::ostream& err) : err_(err) {}
    void ShowMessage(const AnsiString& text, TMessageKind) override { Say(text); }
    // A dialog is printed and answered at once with its default button, so nothing waits for
    // input.
    TModalResult ShowMessage(const TMessageRequest& request) override {
        Say(request.Text);
        return request.DefaultButton;
    }
    int messages = 0;

private:
    // Unlike nota-print, LF also becomes a space, and only repeated CRs are merged. Example:
    // "Erro\r\nX" prints as "Erro  X", with two spaces.
    void Say(const AnsiString& text) {
        std::string line;
        for (char c : Cp1252ToUtf8(text))
            if (c != '\r' || line.empty() || line.back() != ' ') line.push_back(c == '\r' || c == '\n' ? ' ' : c);
        err_ << "nota-reprint: " << line << "\n";
        ++messages;
    }
    std::ostream& err_;
};

// Nothing means neither --receipt nor --a4 has been seen yet, so Parse can reject a second one.
enum class Kind { Nothing, Receipt, A4 };

struct Options {
    std::string sale;
    Kind kind = Kind::Nothing;
    std::string output;
    std::optional<std::string> printer;
    std::string config;
};

std::string Lower(std::string s) {
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Returns the lowercased text from the last dot, dot included, but only when that dot lies after
// the last slash. Example: "out/Sale.PDF" gives ".pdf", while "dir.v/file" and "file" give "".
std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot));
}

// Returns an error text, empty when the options are good.
std::string Parse(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A following argument counts as a value only when it is not empty and does not start with
        // '-'.
        const bool hasValue = i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-';
        if (a == "--receipt" || a == "--a4") {
            if (o.kind != Kind::Nothing) return "one of --receipt and --a4, once";
            o.kind = a == "--receipt" ? Kind::Receipt : Kind::A4;
            // Without a value, the output stays empty; the checks below then require --printer.
            if (hasValue) o.output = args[++i];
        } else if (a == "--printer" || a == "--config") {
            // Unlike --receipt, these take the next argument even when it starts with '-'; only an
            // empty one is refused.
            if (i + 1 >= args.size() || args[i + 1].empty()) return a + " needs a value";
            (a == "--printer" ? o.printer.emplace() : o.config) = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option: " + a;
        } else if (o.sale.empty()) {
            o.sale = a;
        } else {
            return "one sale at a time";
        }
    }
    // n only validates the number; the sale stays as text for the messages and the lookup.
    int64_t n;
    if (o.sale.empty()) return "no sale number given";
    if (!TryStrToInt64(o.sale, n) || n < 0) return "the sale number is not a number: " + o.sale;
    if (o.kind == Kind::Nothing) return "say --receipt or --a4";
    // Exactly one destination is allowed: an output file or a printer.
    if (o.printer && !o.output.empty()) return "an output file or --printer, not both";
    if (!o.printer && o.output.empty()) return "no output file given";
    if (!o.output.empty()) {
        const std::string ext = Extension(o.output);
        if (o.kind == Kind::A4 && ext != ".pdf") return "the A4 report is written as .pdf";
        if (o.kind == Kind::Receipt && ext != ".rtx" && ext != ".prn" && ext != ".txt" && ext != ".pdf")
            return "the receipt is written as .rtx, .prn, .txt or .pdf";
    }
    return {};
}

bool KnownPrinter(const std::string& name, std::ostream& err) {
    for (const auto& p : InstalledPrinters())
        if (Cp1252ToUtf8(p.name) == name) return true;
    err << "nota-reprint: unknown printer: " << name << "\n";
    return false;
}

// The roll document, saved or printed; the job is ended either way.
bool Receipt(const Options& o, TDM& dm, TSaleDatasets& data, ToolUi& ui, std::ostream& out) {
    TTextPrinter tp;
    tp.SetUi(&ui);
    tp.UsaGerenciadorImpr = true;
    tp.TestarPorta = false;
    if (!BuildReceiptRoll(tp, {dm.tbConfiguracao, data.MySaida, data.MyReceber, data.MyItensSaida, &dm.tbCliente})) {
        return false;
    }
    bool ok = false;
    const AnsiString file = Utf8ToCp1252(o.output);
    const std::string ext = Extension(o.output);
    try {
        if (o.printer) {
            // The named printer is selected before Imprimir, and tp was set to print through the
            // spooler.
            SelectPrinter(Utf8ToCp1252(*o.printer));
            ok = tp.Imprimir();
            if (ok) out << "nota-reprint: receipt of sale " << o.sale << " sent to " << *o.printer << "\n";
        } else if (ext == ".rtx") {
            ok = tp.SalvarRTX(file);
        } else if (ext == ".prn") {
            ok = tp.SalvarPRN(file);
        } else if (ext == ".txt") {
            ok = tp.SalvarTXT(file);
        } else {
            ok = SalvarPDF(tp, file);
        }
    } catch (const ETextPrinterError& e) {
        // An engine error becomes a counted message, and ok stays false.
        ui.ShowMessage(e.Message(), e.Kind());
    }
    tp.Abortar();
    return ok;
}

// With --printer, the band report is printed at high resolution on that printer. Otherwise its
// pages are generated into a store, finished and saved as a PDF, and a std::exception from saving
// is reported and returns false.
bool A4(const Options& o, TDM& dm, std::ostream& out, std::ostream& err) {
    TRptVendaA4 form(dm.MyConnection1);
    form.PrepareRun(o.sale);
    if (o.printer) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QString::fromStdString(*o.printer));
        PrintBandReport(*form.Report1, printer);
        out << "nota-reprint: A4 report of sale " << o.sale << " sent to " << *o.printer << "\n";
        return true;
    }
    TRptPageStore store;
    form.Report1->Generate(store);
    store.Finish();
    try {
        SaveReportPdf(store, o.output);
    } catch (const std::exception& e) {
        err << "nota-reprint: " << Cp1252ToUtf8(e.what()) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int RunReprintTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (AnswerVersion(args, "nota-reprint", out)) return 0;
    Options o;
    if (std::string problem = Parse(args, o); !problem.empty()) {
        err << "nota-reprint: " << problem << "\n\n" << kUsage;
        return 1;
    }
    // Fonts and PDF drawing need Qt; a server has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QGuiApplication keeps referring to argc and argv while it lives.
    static int argc = 1;
    static char name[] = "nota-reprint";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    SetFormatSettings(SystemFormatSettings());

    ToolUi ui(err);
    // For the rest of the function, ToolUi receives the dialogs that the data module and the
    // search raise, and they print to stderr.
    TDialogServiceScope dialogs(ui);
    // The printer is checked before the database is opened, so a typo costs no connection.
    if (o.printer && !KnownPrinter(*o.printer, err)) return 2;
    try {
        // No operator: a support tool runs no action that names one.
        TAppContext context(AnsiString{}, ui);
        TDM dm(context, o.config);
        dm.DataModuleCreate();
        TSaleDatasets data(dm);
        // The search of "Nº da Nota", then the exact number: the search
        // also finds 120 for 12, and a support tool must never print the
        // wrong sale.
        if (SearchByNumber(data, o.sale) != TLookupOutcome::Found ||
            data.MySaida.FieldByName("Codigonota").AsLargeInt() != StrToInt64(o.sale)) {
            err << "nota-reprint: sale " << o.sale << " not found (or cancelled)\n";
            return 2;
        }
        // Messages from opening and searching are discarded, so only messages from the output step
        // affect the exit code.
        ui.messages = 0;
        const bool ok = o.kind == Kind::Receipt ? Receipt(o, dm, data, ui, out) : A4(o, dm, out, err);
        return ok && ui.messages == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        err << "nota-reprint: " << Cp1252ToUtf8(e.what()) << "\n";
        return 2;
    }
}

}  // namespace nota
