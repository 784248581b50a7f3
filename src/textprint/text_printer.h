// TTextPrinter: prints text on a character grid (lines x columns) for
// dot-matrix, receipt and other character printers.
//
//   Abrir, then Imp / ImpF / ImpCentralizado / ImpValor at (line, column),
//   then Fechar (print, or preview when OpcoesPreview.Preview) or Abortar.
//
// The job is process-wide (see print_job.h). Each page becomes a byte stream
// of spaces, backspaces, line ends, text and the printer model's control
// codes, sent to a port or as a raw spooler job; the graphic model draws the
// page instead and prints it through a graphics printer driver.
//
// A failure raises ETextPrinterError with the text the operator is shown;
// the caller that owns the screen shows it (ITextPrinterUi::ShowMessage).
// The numbered errors "Erro #01".."Erro #08" go to OnErro instead when it is
// assigned, and the failing operation then returns false. Windows are
// reached only through ITextPrinterUi, so the engine runs without a display.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/component.h"
#include "core/exceptions.h"
#include "textprint/control_codes.h"
#include "textprint/page_canvas.h"
#include "textprint/text_printer_ui.h"
#include "textprint/types.h"

namespace nota {

class TPrinterOutput;
struct TTextJob;

// A failure of the engine. Numero is the error's published number (1 to 8,
// "Erro #0n") or 0 for the others (a position off the page, a spooler or a
// file that failed); Kind is the icon it is shown with.
class ETextPrinterError : public Exception {
public:
    ETextPrinterError(int numero, std::string message, TMessageKind kind = TMessageKind::Error)
        : Exception(std::move(message)),
          numero_(numero),
          kind_(kind) {}
    int Numero() const { return numero_; }
    TMessageKind Kind() const { return kind_; }

private:
    int numero_;
    TMessageKind kind_;
};

class TTextPrinter;
// The error event's type keeps its published name (lower-case "erro").
using TTextPrintererro = std::function<void(TTextPrinter* Sender, const AnsiString& Mensagem)>;
using TTextPrinterNewPage = std::function<void(TTextPrinter* Sender, int Pagina)>;
using TTextPrinterBeforeNewPage = std::function<void(TTextPrinter* Sender, int Pagina)>;
using TTextPrinterBeforePrint = std::function<void(TTextPrinter* Sender, bool& Continuar)>;
using TTextPrinterSave = std::function<void(TTextPrinter* Sender, AnsiString& ArquivoLocal)>;
using TTextPrinterLoad = std::function<void(TTextPrinter* Sender, AnsiString& ArquivoLocal)>;
using TTextPrinterNotify = std::function<void(TTextPrinter* Sender)>;

// Reads a parallel port's status byte. Linux gives programs no portable way
// to read it, so by default there is no reader and the port test passes at
// once; a reader can be installed where the status is known.
class IPortStatusReader {
public:
    virtual ~IPortStatusReader() = default;
    virtual int ReadStatus(const AnsiString& port) = 0;
    virtual void Pause() = 0;  // the 100 ms between two reads
};

class TTextPrinter : public TComponentBase {
public:
    explicit TTextPrinter(TComponentBase* owner = nullptr);
    ~TTextPrinter() override;

    // Published properties. Colours are stored as given (a setter that skips
    // an equal value changes nothing anyone can see).
    TCustom ImpressoraPersonalizada;
    TPreviewOptions OpcoesPreview;
    TAcento Acentuacao = TAcento::Transliterate;
    AnsiString CaptionSetup = "TextPrinter Setup";
    AnsiString TitulodoRelatorio;
    bool UsaGerenciadorImpr = false;
    TColor CorForm = clBtnFace;
    TColor CorFonte = clBlack;
    TModelo Impressora = TModelo::Epson;
    AnsiString PortaComunicacao = "LPT1";
    bool TestarPorta = true;
    int TamanhoQteLinhas = 66;
    int TamanhoQteColunas = 80;
    TLinha TamanhoQteLPP = TLinha::Seis;
    int NumeroPaginaInicial = 1;
    int PaginaInicial = 1;
    int PaginaFinal = 9999;
    int NumerodeCopias = 1;
    TSize FonteTamanhoPadrao = TSize::S10cpp;
    TStyle FonteEstiloPadrao;
    TOrientacao Orientacao = TOrientacao::Retrato;

    TTextPrintererro OnErro;
    TTextPrinterNewPage OnNewPage;
    TTextPrinterBeforeNewPage OnBeforeNewPage;
    TTextPrinterBeforePrint OnBeforePrint;
    TTextPrinterNotify OnAfterPrint;
    TTextPrinterNotify OnCancel;
    TTextPrinterSave OnSave;
    TTextPrinterLoad OnLoad;
    TTextPrinterNotify OnPreview;

    // The job. A result is false when the operation did not do its work
    // without failing: a numbered error taken by OnErro, a run cancelled or
    // aborted, a file name emptied by OnSave / OnLoad.
    [[nodiscard]] bool Abrir();
    bool Imp(int linha, int coluna, const AnsiString& texto);
    bool ImpF(int linha, int coluna, const AnsiString& texto, TEstiloTexto estilo);
    bool ImpCentralizado(int linha, int coluna, const AnsiString& texto, TEstiloTexto estilo);
    bool ImpValor(int linha, int coluna, const AnsiString& mascara, double valor, TEstiloTexto estilo);
    // Ends the current page and starts the next: OnBeforeNewPage with the old
    // number, OnNewPage with the new one. False past page 9999.
    bool NovaPagina();
    bool Fechar();
    bool Abortar();
    [[nodiscard]] bool Setup();
    int TotalPaginas() const;
    AnsiString PortaPadrao() const;

    // Codes and conversions.
    bool ConfigurarCodigos(TModelo modelo, int linhas, TLinha espacamento);
    ByteString ConverterCodigos(std::string_view texto) const;
    AnsiString ConverterAcentos(std::string_view texto) const;
    AnsiString ConverterMoldura(std::string_view texto) const;

    // Output.
    [[nodiscard]] bool TestarImpressora(const AnsiString& porta);
    const AnsiString& MensagemPorta() const { return portStatus_; }
    // The print run; with a file name the bytes go to that file (no print
    // events). True only when every page of the range went out. A printer
    // or file that fails ends the run (its document closed or withdrawn)
    // and then raises.
    [[nodiscard]] bool Imprimir(const AnsiString& arquivo = {});
    // The start and end of a run's output. A failure is kept for the run to
    // raise once it has cleaned up; false then.
    [[nodiscard]] bool IniciarSaida(const AnsiString& arquivo);
    [[nodiscard]] bool FinalizarSaida();
    void ImprimirPaginaTexto();
    void ImprimirPaginaGrafica();
    // Draws one page of the job. preview false is the plain picture graphic
    // printing uses (white paper, black text, no decoration).
    void DesenharPagina(int pagina, TPageCanvas& canvas, bool preview);
    // Draws lines `primeira` to `ultima` of a page as a plain picture of
    // those lines only, the first of them at the picture's top: a page taller
    // than the paper continues on further sheets this way.
    void DesenharLinhas(int pagina, TPageCanvas& canvas, int primeira, int ultima);
    // Shows the open job in the preview window; returns when it closes.
    void Visualizar();

    // Saved files. Each raises on a failure; an empty file name (after
    // OnSave / OnLoad) ends it silently with false.
    [[nodiscard]] bool SalvarRTX(const AnsiString& arquivo);
    // Replaces the job's entries and page properties by a saved report. A
    // file that is not a report leaves the job exactly as it was.
    [[nodiscard]] bool LerRTX(const AnsiString& arquivo);
    [[nodiscard]] bool SalvarPRN(const AnsiString& arquivo);
    [[nodiscard]] bool SalvarTXT(const AnsiString& arquivo);
    // Prints every page through `target` as the graphic model does (a PDF
    // printer, for instance), whatever the job's model. `useFile` is told
    // the file name once OnSave has had its say.
    [[nodiscard]] bool ExportarGrafico(const AnsiString& arquivo, IGraphicsPrinter& target,
                                       const std::function<void(const AnsiString&)>& useFile);

    // Services. Without its own, a component uses the process-wide ones.
    void SetUi(ITextPrinterUi* ui) { ui_ = ui; }
    ITextPrinterUi& Ui() const;
    void SetGraphicsPrinter(IGraphicsPrinter* printer) { graphics_ = printer; }
    IGraphicsPrinter* GraphicsPrinter() const;
    void SetPortStatusReader(IPortStatusReader* reader) { portReader_ = reader; }

    // The job shared by all components (tests and windows read it).
    static TTextJob& Job();

private:
    // A numbered error: to OnErro when assigned (false), else raised.
    bool NumberedError(int numero, const AnsiString& message);
    // Keeps the run's first failure; RaiseRunError raises it (or hands a
    // numbered one to OnErro) once the run has cleaned up.
    void RunError(ETextPrinterError error);
    bool RaiseRunError();
    bool PortReady();
    bool Send(std::string_view bytes);
    bool RunCancelled();
    void PrintFailure();
    bool ApplySetup(const TSetupChoice& choice);
    // The steps every save starts with: the pending page event, OnSave, and
    // the empty-name check. False when there is nothing to write to.
    bool PrepareSave(AnsiString& arquivo);
    void DrawEntries(int pagina, TPageCanvas& canvas, bool preview, int primeira, int ultima, double tx, double ty);

    bool lastPagePending_ = false;
    bool continuar_ = true;
    AnsiString portStatus_;
    ITextPrinterUi* ui_ = nullptr;
    IGraphicsPrinter* graphics_ = nullptr;
    IPortStatusReader* portReader_ = nullptr;

    // State of the print run in progress.
    std::unique_ptr<TPrinterOutput> out_;
    std::unique_ptr<ITextProgress> progress_;
    IGraphicsPrinter* runGraphics_ = nullptr;
    bool graphicPagePrinted_ = false;
    // Set while exporting (PDF): a tall page goes on over more sheets
    // instead of being shrunk to one.
    bool continueTallPages_ = false;
    bool runCancelled_ = false;
    bool runFailed_ = false;
    std::optional<ETextPrinterError> runError_;
    ByteString lineEnd_;
};

}  // namespace nota
