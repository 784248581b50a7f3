// TTextPrinter: properties, the job's life cycle and the placing operations.
#include "textprint/text_printer.h"

#include <cmath>

#include "core/numfmt.h"
#include "textprint/entry.h"
#include "textprint/print_job.h"
#include "textprint/printer_output.h"
#include "textprint/printers.h"

namespace nota {

namespace {

// Never through OnErro: a position off the page is the caller's mistake,
// not the printer's.
[[noreturn]] void InvalidPosition() {
    // Number 0 keeps it apart from the published Erro #01..#08, and it is shown with the warning
    // icon.
    throw ETextPrinterError(0, Ansi("TEXTPRINTER: Posição de Impressão inválida, Linha/Coluna devem ser > 0"),
                            TMessageKind::Warning);
}

// Rows of the width factor table, chosen by the default size (5 cpi uses the
// 10 cpi row). Columns: expanded, 10, 12, 17 and 20 cpi.
std::array<double, 5> WidthFactors(TSize defaultSize) {
    // Each factor is the default pitch over the column's pitch, with 17 cpi counted as 17.1. In
    // the 12 cpi row, 12/10 = 1.2 and 12/17.1 = 0.701754; expanded is always 2.0.
    switch (defaultSize) {
        case TSize::S12cpp: return {2.0, 1.2, 1.0, 0.701754, 0.6};
        case TSize::S17cpp: return {2.0, 1.71, 1.425, 1.0, 0.855};
        case TSize::S20cpp: return {2.0, 2.0, 1.666666, 1.16959, 1.0};
        default: return {2.0, 1.0, 0.833333, 0.584795, 0.5};
    }
}

}  // namespace

TTextJob& TextJob() {
    // Never destroyed: a printer component released during the process's
    // end (or a preview still closing) may still reach for the job.
    static TTextJob* const job = new TTextJob;
    return *job;
}

TTextPrinter::TTextPrinter(TComponentBase* owner) : TComponentBase(owner) {}
TTextPrinter::~TTextPrinter() = default;

TTextJob& TTextPrinter::Job() { return TextJob(); }

// Without a UI set on this component, the process-wide console UI is used.
ITextPrinterUi& TTextPrinter::Ui() const { return ui_ != nullptr ? *ui_ : DefaultTextPrinterUi(); }

IGraphicsPrinter* TTextPrinter::GraphicsPrinter() const { return graphics_; }

bool TTextPrinter::NumberedError(int numero, const AnsiString& message) {
    if (!OnErro) throw ETextPrinterError(numero, message);
    OnErro(this, message);
    return false;
}

// The starting page number, page range and copies are copied into the job before the already-open
// check, so a second call changes them on the open job even though it returns the error.
bool TTextPrinter::Abrir() {
    TTextJob& job = Job();
    if (PortaComunicacao.empty()) PortaComunicacao = PortaPadrao();
    if (UsaGerenciadorImpr) TestarPorta = false;
    job.currentPage = NumeroPaginaInicial;
    job.firstPage = PaginaInicial;
    job.lastPage = PaginaFinal;
    job.copies = NumerodeCopias;
    if (job.open) return NumberedError(1, Ansi("Erro #01 - (ABRIR) Relatório já foi aberto..."));
    job.open = true;
    job.aborted = false;
    job.previewShowing = false;
    job.entries.Clear();
    // The codes must come before OnNewPage because they set job.defaultFlags, which ImpF uses when
    // a handler places text with style 0.
    ConfigurarCodigos(Impressora, TamanhoQteLinhas, TamanhoQteLPP);
    if (OnNewPage) OnNewPage(this, job.currentPage);
    // The last page's OnBeforeNewPage is still owed; Fechar fires it and clears this flag.
    lastPagePending_ = true;
    return true;
}

bool TTextPrinter::Imp(int linha, int coluna, const AnsiString& texto) { return ImpF(linha, coluna, texto, 0); }

bool TTextPrinter::ImpF(int linha, int coluna, const AnsiString& texto, TEstiloTexto estilo) {
    TTextJob& job = Job();
    // A position the entry's fixed fields cannot hold would corrupt the job
    // (a four-digit line shifts every field after it): refuse it like a
    // position below 1.
    if (linha < 1 || coluna < 1 || linha > kMaxLine || coluna > kMaxColumn) InvalidPosition();
    // Style 0 means the report's defaults, the flags ConfigurarCodigos worked out.
    int flags = estilo == 0 ? job.defaultFlags : estilo;
    if (!job.open) return NumberedError(6, Ansi("Erro #06 - (IMP/IMPF) Relatório não foi aberto..."));
    // This check comes after the open test, so an empty text on a closed job is still an error.
    if (texto.empty()) return true;
    // The page can leave the entry's range only through NumeroPaginaInicial, since NovaPagina
    // stops at kMaxPage.
    if (job.currentPage < 1 || job.currentPage > kMaxPage) InvalidPosition();
    job.entries.Add(
        MakeEntry(job.currentPage, linha, coluna, StoredStyleCode(static_cast<TEstiloTexto>(flags)), 'T', texto));
    return true;
}

bool TTextPrinter::ImpCentralizado(int linha, int coluna, const AnsiString& texto, TEstiloTexto estilo) {
    // The first size bit set (8 = expanded, 16 = 10, 32 = 12, 64 = 17, 128 = 20 cpi) picks the
    // text's width relative to the default pitch; with no size bit the factor stays 1.0.
    const auto& factors = Job().widthFactors;
    double f = 1.0;
    for (int i = 0; i < 5; ++i) {
        if (estilo & (8 << i)) {
            f = factors[static_cast<size_t>(i)];
            break;
        }
    }
    // The factor is rounded to four decimals, in units of 1/10000 of a column: 0.833333 becomes
    // 8333.
    const double c = std::nearbyint(f * 10000.0);
    const double len = static_cast<double>(texto.size());
    // The shift is half the text's width, less 0.49 of a column for two or more characters,
    // rounded to even under the default rounding mode. Six characters at factor 1.0 give (30000 -
    // 4900) / 10000 = 2.51, a shift of 3; one character gives 0.5, which rounds to 0.
    const double shift = texto.size() >= 2 ? std::nearbyint((len * c / 2.0 - 4900.0) / 10000.0)
                                           : std::nearbyint(len * c / 2.0 / 10000.0);
    int column = coluna - static_cast<int>(shift);
    // A text wider than twice its centre column starts at column 1 instead of being refused by
    // ImpF.
    if (column < 1) column = 1;
    return ImpF(linha, column, texto, estilo);
}

bool TTextPrinter::ImpValor(int linha, int coluna, const AnsiString& mascara, double valor, TEstiloTexto estilo) {
    size_t semicolon = mascara.find(';');
    // The width is the number of characters before the first ';'. With no ';', or one in first
    // place, the whole mask's length is used.
    int width = semicolon == AnsiString::npos ? 0 : static_cast<int>(semicolon);
    if (width < 1) width = static_cast<int>(mascara.size());
    AnsiString s = FormatFloat(mascara, valor);
    // Shorter results are right-aligned with leading spaces to that width; longer ones are kept
    // whole. A width of 8 and a five-character result give three spaces.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return ImpF(linha, coluna, s, estilo);
}

bool TTextPrinter::NovaPagina() {
    TTextJob& job = Job();
    if (!job.open) return NumberedError(6, Ansi("Erro #06 - (IMP/IMPF) Relatório não foi aberto..."));
    // At page kMaxPage it raises the position error instead of moving on, so no page number
    // outgrows the entry's field.
    if (job.currentPage >= kMaxPage) InvalidPosition();
    if (OnBeforeNewPage) OnBeforeNewPage(this, job.currentPage);
    ++job.currentPage;
    if (OnNewPage) OnNewPage(this, job.currentPage);
    return true;
}

bool TTextPrinter::Fechar() {
    TTextJob& job = Job();
    // A job already ended by Abortar closes quietly with true.
    if (job.aborted) return true;
    if (!job.open) {
        job.open = false;
        job.previewShowing = false;
        return NumberedError(2, Ansi("Erro #02 - (FECHAR) Relatório não foi aberto..."));
    }
    // The last page gets the OnBeforeNewPage that NovaPagina gives every earlier page.
    if (OnBeforeNewPage) OnBeforeNewPage(this, job.currentPage);
    lastPagePending_ = false;
    // This is reset before the run so that only this run's failure makes the result false.
    runFailed_ = false;
    // The job ends whether the run ends well or raises.
    auto end = [&job] {
        if (!job.aborted) job.entries.Clear();
        job.open = false;
        job.previewShowing = false;
    };
    try {
        if (OpcoesPreview.Preview)
            Visualizar();
        else
            (void)Imprimir();  // a cancelled run still closes the job
    } catch (...) {
        end();
        throw;
    }
    end();
    // A direct print that failed (the printer refused or stopped, and OnErro
    // took the error) is not a successful close.
    return !runFailed_;
}

bool TTextPrinter::Abortar() {
    TTextJob& job = Job();
    const AnsiString notOpen = Ansi("Erro #08 - (ABORTAR) Relatório não foi aberto...");
    // Only an open job counts as aborted, and the result is true just then.
    const bool done = job.open;
    // OnErro hears of the error before OnCancel; raised, it leaves after the
    // job has been marked aborted all the same.
    const bool toEvent = !done && OnErro;
    if (done)
        job.entries.Clear();
    else if (toEvent)
        OnErro(this, notOpen);
    job.open = false;
    job.aborted = true;
    if (OnCancel) OnCancel(this);
    if (!done && !toEvent) throw ETextPrinterError(8, notOpen);
    return done;
}

bool TTextPrinter::Setup() {
    TTextJob& job = Job();
    if (!job.open) return NumberedError(5, Ansi("Erro #05 - (SETUP) Relatório não foi aberto..."));
    TSetupRequest r;
    r.caption = CaptionSetup;
    r.model = Impressora;
    r.customModelName = ImpressoraPersonalizada.NomeImpressora;
    r.firstPage = job.firstPage;
    r.lastPage = job.lastPage;
    r.copies = job.copies;
    r.preview = OpcoesPreview.Preview;
    // While the preview window is up, the dialog offers no cancel, which would abort the job under
    // it.
    r.showCancel = !job.previewShowing;
    r.windowColor = CorForm;
    r.fontColor = CorFonte;
    std::optional<TSetupChoice> choice = Ui().RunSetup(r);
    // Cancelling the dialog aborts the whole job and fires OnCancel.
    if (!choice) {
        Abortar();
        return false;
    }
    return ApplySetup(*choice);
}

bool TTextPrinter::ApplySetup(const TSetupChoice& choice) {
    TTextJob& job = Job();
    Ui().ProcessMessages();
    if (!choice.printer.empty()) SelectPrinter(choice.printer);
    AnsiString port = PortaPadrao();
    // The newly selected printer's port replaces PortaComunicacao only when it has one.
    if (!port.empty()) PortaComunicacao = port;
    Impressora = choice.model;
    if (choice.allPages) {
        job.firstPage = 1;
        job.lastPage = 9999;
    } else {
        // A field left empty fails here with the conversion message; a page
        // number read before it stays in the job.
        job.firstPage = StrToInt(choice.firstPage);
        job.lastPage = StrToInt(choice.lastPage);
    }
    OpcoesPreview.Preview = choice.preview;
    job.copies = StrToInt(choice.copies);
    // The codes are rebuilt because the model may have changed.
    ConfigurarCodigos(Impressora, TamanhoQteLinhas, TamanhoQteLPP);
    return true;
}

int TTextPrinter::TotalPaginas() const {
    const TEntryList& list = Job().entries;
    // With no entries the count is 9999, the top of the page range.
    if (list.Count() == 0) return 9999;
    int page = EntryPage(list[list.Count() - 1]);
    // The last entry's page is taken as the total. When it reads negative, the highest page over
    // all entries is used.
    if (page >= 0) return page;
    int highest = 0;
    for (int i = 0; i < list.Count(); ++i) highest = std::max(highest, EntryPage(list[i]));
    return highest;
}

AnsiString TTextPrinter::PortaPadrao() const {
    AnsiString port = PrinterPort(SelectedPrinter());
    // Any port naming LPT is cut to its first four characters, so "LPT1:" becomes "LPT1".
    if (port.find("LPT") != AnsiString::npos) return port.substr(0, 4);
    return port;
}

bool TTextPrinter::ConfigurarCodigos(TModelo modelo, int linhas, TLinha espacamento) {
    TTextJob& job = Job();
    // The current expanded code is passed back in, so it survives the rebuild.
    job.codes = BuildControlCodes(modelo, linhas, espacamento, FonteTamanhoPadrao, FonteEstiloPadrao,
                                  ImpressoraPersonalizada, job.codes.expanded);
    static constexpr int kSizeFlag[] = {8, 16, 32, 64, 128};
    static constexpr int kPitch[] = {5, 10, 12, 17, 20};
    const int size = static_cast<int>(FonteTamanhoPadrao);
    // The flags are the size bit plus 1 for bold, 2 for italic and 4 for underline. For example,
    // 12 cpi bold underline gives 32 + 1 + 4 = 37, with pitch 12.
    int flags = kSizeFlag[size];
    if (FonteEstiloPadrao.Contains(TEstilo::Snegrito)) flags += 1;
    if (FonteEstiloPadrao.Contains(TEstilo::Sitalico)) flags += 2;
    if (FonteEstiloPadrao.Contains(TEstilo::Ssublinhado)) flags += 4;
    job.defaultFlags = flags;
    job.defaultStyleCode = StoredStyleCode(static_cast<TEstiloTexto>(flags));
    job.defaultPitch = kPitch[size];
    job.widthFactors = WidthFactors(FonteTamanhoPadrao);
    return true;
}

ByteString TTextPrinter::ConverterCodigos(std::string_view texto) const { return ConverterCodigosTexto(texto); }

AnsiString TTextPrinter::ConverterAcentos(std::string_view texto) const {
    // Rima and the no-accent mode strip accents, the graphic model keeps the text as it is, and
    // the others get the printer's code page.
    if (Acentuacao == TAcento::SemAcento || Impressora == TModelo::Rima) return StripAccents(texto);
    if (Impressora == TModelo::Grafico) return AnsiString(texto);
    return AnsiToPrinterCodePage(texto);
}

AnsiString TTextPrinter::ConverterMoldura(std::string_view texto) const { return BoxLettersToLineChars(texto); }

void TTextPrinter::Visualizar() {
    TTextJob& job = Job();
    if (OnPreview) OnPreview(this);
    // Setup reads this to hide its cancel button. If RunPreview raises, the flag stays set until
    // Fechar's cleanup clears it.
    job.previewShowing = true;
    Ui().RunPreview(*this);
    job.previewShowing = false;
}

}  // namespace nota
