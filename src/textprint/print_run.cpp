// The print run: the job's pages, in copies, to a port, the spooler or the
// graphics printer, with the progress dialog and its Cancel.
#include <algorithm>
#include <cmath>

#include "core/numfmt.h"
#include "textprint/entry.h"
#include "textprint/print_job.h"
#include "textprint/printer_output.h"
#include "textprint/printers.h"
#include "textprint/text_printer.h"

namespace nota {

namespace {

// Only the exact names LPT1 to LPT4, in any case, count as testable; "LPT1:", "PRN" or a device
// path do not, so TestarImpressora accepts them without reading a status.
bool IsParallelPortName(const AnsiString& port) {
    AnsiString u = UpperCase(port);
    return u == "LPT1" || u == "LPT2" || u == "LPT3" || u == "LPT4";
}

}  // namespace

// Returns true without reading anything when there is no status reader or the port is not
// parallel. Otherwise it returns true only for status 0x90, and portStatus_ holds the text the
// switch below picks.
bool TTextPrinter::TestarImpressora(const AnsiString& porta) {
    if (portReader_ == nullptr) return true;  // the status cannot be read here
    portStatus_ = Ansi("Não é possível testar impressora em ") + porta;
    if (!IsParallelPortName(porta)) return true;
    int status = portReader_->ReadStatus(porta);
    // Reads the status at most 11 times: one read above, then up to 10 more with messages pumped
    // and a pause before each. It stops early on 0x90 or 0x18, so a port that stays at 0x38 is
    // read all 11 times.
    for (int reads = 1; status != 0x90 && status != 0x18 && reads < 11; ++reads) {
        Ui().ProcessMessages();
        portReader_->Pause();
        status = portReader_->ReadStatus(porta);
    }
    switch (status) {
        case 0x90: portStatus_ = "Impressora Ok"; break;
        case 0x38: portStatus_ = "Impressora Sem Papel"; break;
        case 0x20: portStatus_ = "Impressora Desligada"; break;
        case 0x18: portStatus_ = "Impressora esta Fora de Linha"; break;
        default: portStatus_ = "Impressora com Erro desconhecido"; break;
    }
    return status == 0x90;
}

// True when the port is ready or not tested; false when the user gave up, in
// which case the job has been aborted.
bool TTextPrinter::PortReady() {
    if (!TestarPorta) return true;
    // Keeps testing for as long as the operator asks to retry; the dialog shows the status text
    // that the last test left in portStatus_.
    while (!TestarImpressora(PortaComunicacao)) {
        if (!Ui().AskRetry(portStatus_)) {
            Abortar();
            return false;
        }
    }
    return true;
}

bool TTextPrinter::Send(std::string_view bytes) {
    // After the first failure of a run, every later send is refused without touching the output
    // again, so one dead printer records one error.
    if (out_ == nullptr || runFailed_) return false;
    if (!out_->Write(bytes)) {
        PrintFailure();
        return false;
    }
    return true;
}

void TTextPrinter::RunError(ETextPrinterError error) {
    // Every failure marks the run as failed, but only the first error is kept to be raised.
    runFailed_ = true;
    if (!runError_) runError_ = std::move(error);
}

bool TTextPrinter::RaiseRunError() {
    if (!runError_) return false;
    // The stored error is cleared before it is raised, so a second call returns false. Numbered
    // errors are passed to NumberedError; the rest are thrown.
    ETextPrinterError error = std::move(*runError_);
    runError_.reset();
    if (error.Numero() != 0) return NumberedError(error.Numero(), error.Message());
    throw error;
}

// The printer stopped taking data: the run ends, and raises the first
// failure once it has cleaned up.
void TTextPrinter::PrintFailure() {
    // The error depends on the channel. A graphics or spooler failure gives the channel's own
    // text, unnumbered. A port failure becomes error 3 with the output's error code and the port
    // name, for example "Erro #03 - I/O <code> LPT1 - <text>".
    if (runGraphics_ != nullptr) {
        RunError({0, runGraphics_->ErrorText()});
    } else if (UsaGerenciadorImpr) {
        RunError({0, out_ ? out_->ErrorText() : AnsiString("Error")});
    } else {
        RunError({3, "Erro #03 - I/O " + std::to_string(out_ ? out_->ErrorCode() : 0) + " " + PortaComunicacao +
                         (out_ ? " - " + out_->ErrorText() : AnsiString())});
    }
}

bool TTextPrinter::RunCancelled() {
    // The cancel request latches, and OnCancel fires at most once per run because Imprimir clears
    // runCancelled_ at the start.
    if (progress_ && progress_->CancelRequested()) {
        if (!runCancelled_ && OnCancel) OnCancel(this);
        runCancelled_ = true;
    }
    return runCancelled_;
}

bool TTextPrinter::IniciarSaida(const AnsiString& arquivo) {
    TTextJob& job = Job();
    // Clears the previous run's channel and error first, so a failed start never leaves an old
    // output behind.
    runError_.reset();
    runGraphics_ = nullptr;
    out_.reset();
    if (Impressora == TModelo::Grafico) {
        IGraphicsPrinter* g = GraphicsPrinter();
        if (g == nullptr) {
            RunError({0, Ansi("Impressão gráfica não disponível neste programa")});
            return false;
        }
        if (!g->BeginDoc(Orientacao, TitulodoRelatorio)) {
            RunError({0, g->ErrorText()});
            return false;
        }
        runGraphics_ = g;
        return true;
    }
    if (UsaGerenciadorImpr) {
        lineEnd_ = "\n\r";
        // A non-empty arquivo means saving the printer stream to that file instead of queuing a
        // spooler job.
        out_ = arquivo.empty() ? OpenSpoolerOutput(SelectedPrinter(), TitulodoRelatorio) : OpenFileOutput(arquivo);
        if (out_->ErrorCode() != 0) {
            RunError({0, arquivo.empty() ? out_->ErrorText()
                                         : Ansi("Erro na abertura do arquivo...\r\rArquivo: ") + arquivo});
            out_.reset();
            return false;
        }
    } else {
        lineEnd_ = "\r\n";
        // With no spooler, a saved stream still goes through the port channel: SalvarPRN puts the
        // file name in PortaComunicacao, and OpenPortOutput treats a non-port name as a file.
        out_ = OpenPortOutput(PortaComunicacao);
        if (out_->ErrorCode() != 0) {
            PrintFailure();
            out_.reset();
            return false;
        }
    }
    const TControlCodes& c = job.codes;
    // The setup codes are flushed at once, so a printer that takes nothing fails here, before the
    // progress dialog opens. PrintFailure is called only when Send has not already recorded the
    // failure, which covers a failed Flush.
    if (!Send(c.lineSpacing + c.pageLength + c.reset + c.defaultStyle) || !out_->Flush()) {
        if (!runFailed_) PrintFailure();
        out_->Cancel();
        out_.reset();
        return false;
    }
    return true;
}

bool TTextPrinter::FinalizarSaida() {
    if (runGraphics_ != nullptr) {
        IGraphicsPrinter* g = runGraphics_;
        bool ok = true;
        // After a failed run the graphics document is aborted rather than ended; the result is
        // false either way.
        if (runFailed_) {
            g->Abort();
        } else if (!g->EndDoc()) {
            PrintFailure();
            ok = false;
        }
        runGraphics_ = nullptr;
        return ok && !runFailed_;
    }
    if (out_ == nullptr) return false;
    bool ok = !runFailed_;
    // The initialise codes are the last bytes of the run, sent only when nothing has failed. Any
    // failure cancels the output rather than finishing it.
    if (ok) ok = Send(Job().codes.initialise);
    if (ok && !out_->Finish()) {
        PrintFailure();
        ok = false;
    }
    if (!ok) out_->Cancel();
    out_.reset();
    return ok;
}

void TTextPrinter::ImprimirPaginaTexto() {
    TTextJob& job = Job();
    auto [from, to] = job.entries.PageRange(job.currentPage);
    Ui().ProcessMessages();
    if (RunCancelled()) return;

    int line = 1, column = 1;
    std::string buffer;
    for (int i = from; i < to; ++i) {
        Ui().ProcessMessages();
        if (progress_) progress_->Step();
        if (RunCancelled()) return;

        TEntry e;
        if (!ParseEntry(job.entries[i], e)) continue;  // a damaged loaded line prints nothing
        std::string text = ConverterAcentos(e.text);
        if (e.kind == 'C')
            text = ConverterCodigos(text);
        else if (e.kind == 'B')
            text = ConverterMoldura(text);

        // Moves down one line end at a time, back to column 1, and checks the port before each
        // one. An entry on a line already passed does not move the head back up.
        while (line < e.line) {
            if (!PortReady() || job.aborted) return;
            if (!Send(lineEnd_)) return;
            ++line;
            column = 1;
        }
        // Spaces move the head right and backspaces move it left. For example, from column 10 to
        // an entry at column 4 gives six backspaces.
        for (; column < e.column; ++column) buffer.push_back(' ');
        for (; column > e.column; --column) buffer.push_back('\b');

        const TControlCodes& c = job.codes;
        std::string prefix;
        int pitch = job.defaultPitch;
        // Decodes the style from its highest bit down; each bit adds its code. When several pitch
        // bits are set, the last one wins. For example, 42 = 32 + 8 + 2 adds cpi12, expanded and
        // bold, and ends at pitch 5.
        if (e.style != job.defaultStyleCode) {
            int code = e.style;
            if (code >= 128) {
                prefix += c.cpi20;
                code -= 128;
                pitch = 20;
            }
            if (code >= 64) {
                prefix += c.cpi17;
                code -= 64;
                pitch = 17;
            }
            if (code >= 32) {
                prefix += c.cpi12;
                code -= 32;
                pitch = 12;
            }
            if (code >= 16) {
                prefix += c.cpi10;
                code -= 16;
                pitch = 10;
            }
            if (code >= 8) {
                prefix += c.expanded;
                code -= 8;
                pitch = 5;
            }
            if (code >= 4) {
                prefix += c.underline;
                code -= 4;
            }
            if (code >= 2) {
                prefix += c.bold;
                code -= 2;
            }
            if (code >= 1) prefix += c.italic;
        }
        if (pitch == job.defaultPitch) {
            // A 'C' entry holds printer codes that take no room on the paper, so the column does
            // not advance for it.
            if (e.kind != 'C') column += static_cast<int>(text.size());
        } else {
            // Printed in another pitch the text covers a different width: the
            // head goes back over it in that pitch and the column stays.
            text.append(text.size(), '\b');
        }
        if (!prefix.empty())
            buffer += prefix + text + c.reset + c.defaultStyle;
        else
            buffer += text;

        if (!PortReady() || job.aborted) return;
        if (!Send(buffer)) return;
        buffer.clear();
    }
    if (!PortReady() || job.aborted) return;
    // A form feed ends the page, and the flush pushes the whole page to the printer. A failed
    // flush is recorded here because Send only buffered the bytes.
    if (Send(job.codes.formFeed) && !out_->Flush()) PrintFailure();
}

// Lines of a full continuous-form page: an exported page is never drawn
// smaller than one of these would need to fit the paper.
constexpr int kFullPageLines = 66;

void TTextPrinter::ImprimirPaginaGrafica() {
    TTextJob& job = Job();
    IGraphicsPrinter* g = runGraphics_;
    if (g == nullptr) return;
    TGraphicsPageInfo info = g->PageInfo();
    // The margin is 5 mm (dpi × 50 / 254) plus the driver's offset; for example, 600 dpi gives 118
    // dots.
    const int top = static_cast<int>(info.dpiY * 50 / 254) + info.offsetY;
    const int left = static_cast<int>(info.dpiX * 50 / 254) + info.offsetX;
    const int printableHeight = info.pageHeight - 2 * top;
    const int printableWidth = info.pageWidth - 2 * left;
    const int C = TamanhoQteColunas, L = TamanhoQteLinhas;
    const int linesPerInch = TamanhoQteLPP == TLinha::Oito ? 8 : 6;
    // The natural size comes from the report's own grid. For example, 80 columns at 10 cpi and 600
    // dpi give 4800 dots wide, and 66 lines at 6 lpi give 6600 dots high.
    double targetWidth = std::round(static_cast<double>(info.dpiX) * C / job.defaultPitch);
    double targetHeight = std::round(static_cast<double>(info.dpiY) * L / linesPerInch);
    // Printed, the whole page goes on one sheet; exported, a taller page
    // goes on over more sheets, so only a full page's height has to fit.
    const int fitLines = continueTallPages_ ? std::min(L, kFullPageLines) : L;
    const double fitHeight = std::round(static_cast<double>(info.dpiY) * fitLines / linesPerInch);
    double s = 1;
    if (printableWidth <= 0 || printableHeight <= 0) return;  // a driver that reports no paper
    if (printableWidth < targetWidth) s = targetWidth / printableWidth;
    // s is the larger of the two shrink ratios, and both sides are divided by it, so the page
    // keeps its proportions.
    if (printableHeight < fitHeight && fitHeight / printableHeight > s) s = fitHeight / printableHeight;
    if (s > 1) {
        targetWidth = std::trunc(targetWidth / s);
        targetHeight = std::trunc(targetHeight / s);
    }
    const int page = job.currentPage;
    if (targetHeight <= printableHeight) {
        // The picture has a logical grid of 8 by 16 units per character cell.
        g->DrawPicture(left, top, static_cast<int>(targetWidth), static_cast<int>(targetHeight), C * 8, L * 16,
                       [&](TPageCanvas& canvas) { DesenharPagina(page, canvas, false); });
        graphicPagePrinted_ = true;
        return;
    }
    // Whole lines on each sheet, never a line cut across two.
    const double lineHeight = targetHeight / L;
    const int perSheet = std::max(1, static_cast<int>(std::floor(printableHeight / lineHeight)));
    for (int first = 1; first <= L; first += perSheet) {
        const int last = std::min(L, first + perSheet - 1);
        // Imprimir starts a new sheet before each page after the first; this starts one before
        // each later slice of the same page.
        if (first > 1 && !g->NewPage()) {
            PrintFailure();
            return;
        }
        g->DrawPicture(left, top, static_cast<int>(targetWidth),
                       static_cast<int>(std::round(lineHeight * (last - first + 1))), C * 8, (last - first + 1) * 16,
                       [&](TPageCanvas& canvas) { DesenharLinhas(page, canvas, first, last); });
        graphicPagePrinted_ = true;
        if (RunCancelled()) return;
    }
}

bool TTextPrinter::Imprimir(const AnsiString& arquivo) {
    TTextJob& job = Job();
    runFailed_ = false;
    runCancelled_ = false;
    if (arquivo.empty()) {
        continuar_ = true;
        // Only a real print asks OnBeforePrint, which can veto it; saves to a file skip this.
        if (OnBeforePrint) OnBeforePrint(this, continuar_);
        if (!continuar_) return false;
    }
    job.aborted = false;
    if (TestarPorta && (!PortReady() || job.aborted)) return false;

    // A job without entries would count as 9999 pages and feed that many
    // blank sheets: it prints its first page alone.
    if (job.entries.Count() == 0)
        job.lastPage = job.firstPage;
    else if (TotalPaginas() < job.lastPage)
        job.lastPage = TotalPaginas();

    if (!IniciarSaida(arquivo)) return RaiseRunError();

    TProgressRequest pr;
    pr.caption = arquivo.empty() ? "Imprimindo" : "Gravando";
    pr.title = TitulodoRelatorio;
    pr.windowColor = CorForm;
    pr.fontColor = CorFonte;
    if (job.firstPage <= job.lastPage) {
        int from = job.entries.PageRange(job.firstPage).first;
        int to = job.entries.PageRange(job.lastPage).second;
        // The maximum counts one Step per entry drawn. For example, entries 0 to 120 in 2 copies
        // give 240 steps.
        pr.maximum = (to - from) * job.copies;
    }
    progress_ = Ui().OpenProgress(pr);
    graphicPagePrinted_ = false;

    for (int copy = 1; copy <= job.copies; ++copy) {
        for (int page = job.firstPage; page <= job.lastPage; ++page) {
            job.currentPage = page;
            if (Impressora == TModelo::Grafico) {
                // graphicPagePrinted_ spans copies, so a new sheet is started before every page
                // except the first of the whole run.
                if (graphicPagePrinted_ && !runGraphics_->NewPage()) {
                    PrintFailure();
                    break;
                }
                ImprimirPaginaGrafica();
            } else {
                ImprimirPaginaTexto();
            }
            Ui().ProcessMessages();
            if (runCancelled_ || job.aborted || runFailed_) break;
        }
        if (runCancelled_ || job.aborted || runFailed_) break;
    }
    progress_.reset();
    // The output is closed or cancelled before the first failure is raised, so an error never
    // leaves a port or spooler job open.
    bool finished = FinalizarSaida();
    if (runFailed_) return RaiseRunError();
    if (arquivo.empty() && OnAfterPrint) OnAfterPrint(this);
    return finished && !runCancelled_ && !job.aborted;
}

}  // namespace nota
