/*
 * Parses nota-print's arguments, then either lists the spooler's printers or drives one
 * TTextPrinter for a saved RTX report. The report is either converted to each requested --prn,
 * --txt and --pdf file, or printed on a port or a spooler printer. ToolUi counts every message the
 * engine shows, and any message makes the exit code 2 even when the calls themselves succeeded. A
 * QGuiApplication exists only for PDF output or the graphic model, and it is forced offscreen when
 * no display variable is set.
 */
#include "print_tool.h"

#include <QGuiApplication>
#include <memory>
#include <optional>
#include <ostream>

#include "core/numfmt.h"
#include "textprint/print_job.h"
#include "textprint/printers.h"
#include "textprint/text_printer.h"
#include "textprint/window/pdf_export.h"
#include "textprint/window/qt_graphics_printer.h"
#include "version_option.h"

namespace nota {

namespace {

// Printed after every parse error, which exits with code 1.
const char* const kUsage =
    "usage: nota-print FILE.RTX [--printer NAME | --port DEVICE] [--model epson|rima|hp|grafico|custom]\n"
    "                           [--copies N] [--pages A-B] [--prn OUT] [--txt OUT] [--pdf OUT]\n"
    "       nota-print --list\n"
    "\n"
    "Prints a saved text report on the spooler's default printer, or on --printer NAME, or\n"
    "straight to a port (LPT1, COM1 or a device path). --prn, --txt and --pdf convert the\n"
    "report to a printer stream, plain text or PDF instead of printing it. --list shows\n"
    "the printers the spooler has (* marks the default).\n";

// Every message of the engine (and every error it raises) goes to stderr,
// and any message means the operation did not do all it should.
class ToolUi : public TConsoleTextPrinterUi {
public:
    explicit ToolUi(std::ostream& err) : err_(err) {}
    // Example: "A\r\rB". The first CR follows 'A' and becomes a space; the second follows that
    // space and is dropped, so "A B" is printed. A leading CR is dropped, and LF bytes are kept.
    void ShowMessage(const AnsiString& text, TMessageKind) override {
        // A message box's blank line ("\r\r") becomes one space.
        std::string line;
        for (char c : Cp1252ToUtf8(text))
            if (c != '\r' || line.empty() || line.back() != ' ') line.push_back(c == '\r' ? ' ' : c);
        err_ << "nota-print: " << line << "\n";
        // RunPrintTool reads this count after reading the report and at the end; any message turns
        // the exit code into 2.
        ++messages;
    }
    int messages = 0;

private:
    std::ostream& err_;
};

struct Options {
    std::string file;
    std::optional<std::string> printer, port, prn, txt, pdf;
    TModelo model = TModelo::Epson;
    int copies = 1;
    // The default range 1 to 9999 is the widest range that --pages accepts.
    int first = 1, last = 9999;
    bool list = false;
};

// Only exact lowercase names match, so "Epson" is rejected. On failure, m keeps its previous
// value.
bool ParseModel(const std::string& s, TModelo& m) {
    if (s == "epson")
        m = TModelo::Epson;
    else if (s == "rima")
        m = TModelo::Rima;
    else if (s == "hp")
        m = TModelo::HP;
    else if (s == "grafico")
        m = TModelo::Grafico;
    else if (s == "custom")
        m = TModelo::Personalizado;
    else
        return false;
    return true;
}

// Returns an error text, empty when the options are good.
std::string Parse(const std::vector<std::string>& args, Options& o) {
    // Option values are taken from the next argument whatever it is, and a repeated option
    // overwrites the earlier one.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--list") {
            o.list = true;
        } else if (a == "--printer" || a == "--port" || a == "--prn" || a == "--txt" || a == "--pdf" ||
                   a == "--model" || a == "--copies" || a == "--pages") {
            if (!value(v)) return a + " needs a value";
            if (a == "--printer") o.printer = v;
            if (a == "--port") o.port = v;
            if (a == "--prn") o.prn = v;
            if (a == "--txt") o.txt = v;
            if (a == "--pdf") o.pdf = v;
            if (a == "--model" && !ParseModel(v, o.model)) return "unknown model: " + v;
            // n is read only after TryStrToInt succeeded in the same condition.
            int32_t n;
            if (a == "--copies" && (!TryStrToInt(v, n) || n < 1 || n > 999)) return "--copies takes 1 to 999";
            if (a == "--copies") o.copies = n;
            if (a == "--pages") {
                // Example: "3-7" sets pages 3 to 7. "5" has no dash, "7-3" has B below A and "0-2"
                // starts below 1, so all three are rejected.
                size_t dash = v.find('-');
                int32_t x, y;
                if (dash == std::string::npos || !TryStrToInt(v.substr(0, dash), x) ||
                    !TryStrToInt(v.substr(dash + 1), y) || x < 1 || y < x || y > 9999)
                    return "--pages takes A-B with 1 <= A <= B <= 9999";
                o.first = x;
                o.last = y;
            }
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option: " + a;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return "one report file at a time";
        }
    }
    // Checked after the loop, so the order of the two options makes no difference.
    if (o.printer && o.port) return "--printer and --port exclude each other";
    // --list needs no file; with a file as well, RunPrintTool lists the printers and ignores the
    // file.
    if (!o.list && o.file.empty()) return "no report file given";
    return {};
}

// Prints one line per printer: "* " or two spaces, then the name and device URI, and any info, all
// tab-separated. An empty list exits with 2.
int ListPrinters(std::ostream& out, std::ostream& err) {
    auto printers = InstalledPrinters();
    if (printers.empty()) {
        err << "nota-print: the spooler has no printers (or cannot be reached)\n";
        return 2;
    }
    for (const auto& p : printers) {
        out << (p.isDefault ? "* " : "  ") << Cp1252ToUtf8(p.name) << "\t" << Cp1252ToUtf8(p.deviceUri);
        if (!p.info.empty()) out << "\t" << Cp1252ToUtf8(p.info);
        out << "\n";
    }
    return 0;
}

}  // namespace

int RunPrintTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (AnswerVersion(args, "nota-print", out)) return 0;
    Options o;
    if (std::string problem = Parse(args, o); !problem.empty()) {
        err << "nota-print: " << problem << "\n\n" << kUsage;
        return 1;
    }
    // --list takes precedence over every other option.
    if (o.list) return ListPrinters(out, err);

    // Drawing (PDF, the graphic model) needs Qt's fonts; a server has no
    // display, so draw offscreen.
    std::unique_ptr<QGuiApplication> app;
    // The argc and argv are static because QGuiApplication keeps referring to them while it lives.
    // The app is declared before tp, so it is destroyed after the printer.
    if (o.pdf || o.model == TModelo::Grafico) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "nota-print";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }

    ToolUi ui(err);
    TTextPrinter tp;
    tp.SetUi(&ui);
    tp.Impressora = o.model;
    tp.TestarPorta = false;
    tp.PaginaInicial = o.first;
    tp.PaginaFinal = o.last;
    tp.NumerodeCopias = o.copies;
    // Any conversion replaces printing; --printer and --port are then not checked or used.
    const bool convert = o.prn || o.txt || o.pdf;
    if (!convert) {
        if (o.port) {
            // The graphic model prints only through the spooler, so this combination is refused
            // before the job opens.
            if (o.model == TModelo::Grafico) {
                err << "nota-print: the graphic model prints through the spooler, not a port\n";
                return 2;
            }
            tp.UsaGerenciadorImpr = false;
            tp.PortaComunicacao = Utf8ToCp1252(*o.port);
        } else {
            tp.UsaGerenciadorImpr = true;
            auto printers = InstalledPrinters();
            if (o.printer) {
                bool known = false;
                // Spooler names are converted to UTF-8 and compared exactly with the typed name.
                for (const auto& p : printers) known = known || Cp1252ToUtf8(p.name) == *o.printer;
                if (!known) {
                    err << "nota-print: unknown printer: " << *o.printer << " (nota-print --list shows them)\n";
                    return 2;
                }
                SelectPrinter(Utf8ToCp1252(*o.printer));
            } else if (SelectedPrinter().empty()) {
                err << "nota-print: the spooler has no default printer; name one with --printer\n";
                return 2;
            }
        }
    }
    if (!tp.Abrir()) return 2;
    bool ok = true;
    try {
        // Reading fails when LerRTX returns false or when it raised any message. The job is
        // aborted here because this return skips the Abortar at the end.
        if (!tp.LerRTX(Utf8ToCp1252(o.file)) || ui.messages > 0) {
            tp.Abortar();
            return 2;
        }
        // Counted before any output, for the final "pages sent" line.
        const int pages = tp.TotalPaginas();
        // Each conversion is tried, whatever became of the one before.
        auto convertTo = [&](const std::optional<std::string>& file, auto save) {
            if (!file) return;
            try {
                // save runs first, so each conversion is attempted even after an earlier one
                // failed; ok only keeps falling once false.
                ok = save(Utf8ToCp1252(*file)) && ok;
            } catch (const ETextPrinterError& e) {
                ui.ShowMessage(e.Message(), e.Kind());
                ok = false;
            }
        };
        convertTo(o.prn, [&](const AnsiString& f) { return tp.SalvarPRN(f); });
        convertTo(o.txt, [&](const AnsiString& f) { return tp.SalvarTXT(f); });
        convertTo(o.pdf, [&](const AnsiString& f) { return SalvarPDF(tp, f); });
        if (!convert) {
            // The graphics printer lives in this block for the whole of Imprimir and is attached
            // only for the graphic model.
            TQtGraphicsPrinter graphics;
            if (o.model == TModelo::Grafico) tp.SetGraphicsPrinter(&graphics);
            ok = tp.Imprimir();
            if (ok)
                out << "nota-print: " << pages << (pages == 1 ? " page" : " pages") << " sent to "
                    << (o.port ? *o.port : Cp1252ToUtf8(SelectedPrinter())) << "\n";
        }
    } catch (const ETextPrinterError& e) {
        ui.ShowMessage(e.Message(), e.Kind());
        ok = false;
    }
    // The job is ended on every path that reaches here, whether it succeeded or not.
    tp.Abortar();
    // A message counts as failure even when every call returned true.
    return ok && ui.messages == 0 ? 0 : 2;
}

}  // namespace nota
