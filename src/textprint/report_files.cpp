// The job's saved forms: the report file (.RTX) that can be loaded again,
// the printer stream (.PRN) and plain text (.TXT).
#include <cstdio>
#include <memory>

#include "core/replacing_file.h"
#include "textprint/entry.h"
#include "textprint/print_job.h"
#include "textprint/printer_output.h"
#include "textprint/rtx_format.h"
#include "textprint/text_printer.h"

namespace nota {

namespace {

constexpr size_t kMaxRtxBytes = 512u * 1024 * 1024;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenFile(const AnsiString& name, const char* mode) { return File(std::fopen(Cp1252ToUtf8(name).c_str(), mode)); }

bool Put(FILE* f, std::string_view s) { return std::fwrite(s.data(), 1, s.size(), f) == s.size(); }

[[noreturn]] void Fail(const AnsiString& message) { throw ETextPrinterError(0, message); }
[[noreturn]] void OpenError(const AnsiString& arquivo) {
    Fail(Ansi("Erro na abertura do arquivo...\r\rArquivo: ") + arquivo);
}
[[noreturn]] void WriteError(const AnsiString& arquivo) {
    Fail(Ansi("Erro na gravaçao do arquivo...\r\rArquivo: ") + arquivo);
}

// Puts properties of a run back when it ends, also when it raises.
template <typename F>
class TRestore {
public:
    explicit TRestore(F restore) : restore_(std::move(restore)) {}
    ~TRestore() { restore_(); }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    F restore_;
};

// Box letters drawn with the characters Windows-1252 has, for a text file
// people read: corners, tees and crosses become "+".
AnsiString BoxLettersAsText(std::string_view text) {
    AnsiString out(text);
    for (char& c : out) {
        switch (c) {
            case '=': c = '='; break;
            case '-': c = '-'; break;
            case 'I':
            case 'i': c = '|'; break;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'T':
            case 'V':
            case '[':
            case ']':
            case '#':
            case 'a':
            case 'b':
            case 'c':
            case 'd':
            case 't':
            case 'v':
            case '<':
            case '>':
            case '+': c = '+'; break;
            default: break;
        }
    }
    return out;
}

}  // namespace

bool TTextPrinter::PrepareSave(AnsiString& arquivo) {
    TTextJob& job = Job();
    if (lastPagePending_) {
        if (OnBeforeNewPage) OnBeforeNewPage(this, job.currentPage);
        lastPagePending_ = false;
    }
    if (OnSave) OnSave(this, arquivo);
    return !arquivo.empty();
}

bool TTextPrinter::SalvarRTX(const AnsiString& nome) {
    TTextJob& job = Job();
    AnsiString arquivo = nome;
    if (!PrepareSave(arquivo)) return false;
    // Written beside the file and renamed over it at the end: never
    // through a link placed at its name, and a failed write leaves the old
    // file as it was.
    TReplacingFile target(Cp1252ToUtf8(arquivo));
    FILE* const f = target.Open() ? target.Stream() : nullptr;
    if (!f) OpenError(arquivo);
    const int count = job.entries.Count();
    if (!Put(f, RtxHeader(TitulodoRelatorio, count, TamanhoQteLinhas, TamanhoQteColunas, TamanhoQteLPP,
                          FonteTamanhoPadrao, FonteEstiloPadrao)))
        Fail(Ansi("Erro na gravação do Registro de Controle..."));
    TProgressRequest pr{"Gravando", arquivo, count, CorForm, CorFonte};
    auto progress = Ui().OpenProgress(pr);
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        Ui().ProcessMessages();
        progress->Step();
        if (progress->CancelRequested()) {
            if (OnCancel) OnCancel(this);
            ok = false;
            break;
        }
        // A failed write keeps the old file: the new one is never committed.
        if (!Put(f, job.entries[i]) || !Put(f, "\r\n")) WriteError(arquivo);
    }
    progress.reset();
    // A save the operator cancels keeps what it had written (the reader
    // warns about the short file).
    if (!target.Commit() && ok) WriteError(arquivo);
    return ok;
}

bool TTextPrinter::LerRTX(const AnsiString& nome) {
    TTextJob& job = Job();
    AnsiString arquivo = nome;
    if (OnLoad) OnLoad(this, arquivo);
    if (arquivo.empty()) return false;

    std::string bytes;
    {
        File f = OpenFile(arquivo, "rb");
        if (!f) OpenError(arquivo);
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
            bytes.append(buf, n);
            if (bytes.size() > kMaxRtxBytes)
                Fail(Ansi("Formato do arquivo é inválido...\r\rO arquivo é grande demais para um relatório."));
        }
        if (std::ferror(f.get())) OpenError(arquivo);
    }

    TRtxReport report;
    AnsiString error;
    if (!ParseRtx(bytes, report, error)) Fail(error);

    TitulodoRelatorio = report.title;
    TamanhoQteLinhas = report.lines;
    TamanhoQteColunas = report.columns;
    TamanhoQteLPP = report.spacing;
    if (report.size) FonteTamanhoPadrao = *report.size;
    FonteEstiloPadrao = report.styles;

    job.entries.Clear();
    TProgressRequest pr{"Lendo", arquivo, report.declaredCount, CorForm, CorFonte};
    auto progress = Ui().OpenProgress(pr);
    for (std::string_view e : report.entries) {
        Ui().ProcessMessages();
        progress->Step();
        if (progress->CancelRequested()) {
            if (OnCancel) OnCancel(this);
            break;
        }
        job.entries.Add(e);
    }
    progress.reset();
    // The load itself succeeded (the entries read stay): a notice, not an
    // error.
    if (job.entries.Count() != report.declaredCount)
        Ui().ShowMessage(Ansi("TextPrinter: Erro no controle, relatório pode causar erro"), TMessageKind::Warning);
    ConfigurarCodigos(Impressora, TamanhoQteLinhas, TamanhoQteLPP);
    return true;
}

bool TTextPrinter::SalvarPRN(const AnsiString& nome) {
    TTextJob& job = Job();
    if (Impressora == TModelo::Grafico)
        throw ETextPrinterError(0, Ansi("Desculpe, mas o modo gráfico não esta disponível..."), TMessageKind::Warning);
    AnsiString arquivo = nome;
    if (!PrepareSave(arquivo)) return false;
    const AnsiString port = PortaComunicacao;
    const int first = job.firstPage, last = job.lastPage, copies = job.copies;
    TRestore restore([&] {
        PortaComunicacao = port;
        job.firstPage = first;
        job.lastPage = last;
        job.copies = copies;
    });
    PortaComunicacao = arquivo;
    job.firstPage = 1;
    job.lastPage = 9999;
    job.copies = 1;
    return Imprimir(arquivo);
}

bool TTextPrinter::ExportarGrafico(const AnsiString& nome, IGraphicsPrinter& target,
                                   const std::function<void(const AnsiString&)>& useFile) {
    TTextJob& job = Job();
    AnsiString arquivo = nome;
    if (!PrepareSave(arquivo)) return false;
    useFile(arquivo);
    const TModelo model = Impressora;
    IGraphicsPrinter* const graphics = graphics_;
    const bool testPort = TestarPorta;
    const int first = job.firstPage, last = job.lastPage, copies = job.copies;
    TRestore restore([&] {
        continueTallPages_ = false;
        Impressora = model;
        graphics_ = graphics;
        TestarPorta = testPort;
        job.firstPage = first;
        job.lastPage = last;
        job.copies = copies;
    });
    Impressora = TModelo::Grafico;
    graphics_ = &target;
    TestarPorta = false;
    continueTallPages_ = true;
    job.firstPage = 1;
    job.lastPage = 9999;
    job.copies = 1;
    return Imprimir(arquivo);
}

bool TTextPrinter::SalvarTXT(const AnsiString& nome) {
    TTextJob& job = Job();
    AnsiString arquivo = nome;
    if (!PrepareSave(arquivo)) return false;
    // Written beside the file and renamed over it when complete: never
    // through a link placed at its name, never half a file.
    TReplacingFile target(Cp1252ToUtf8(arquivo));
    FILE* const f = target.Open() ? target.Stream() : nullptr;
    if (!f) OpenError(arquivo);
    const int count = job.entries.Count();
    TProgressRequest pr{"Gravando", arquivo, count, CorForm, CorFonte};
    auto progress = Ui().OpenProgress(pr);

    bool ok = true;
    std::string out;
    int page = 1, line = 1;
    std::string buffer;
    auto emitLine = [&](std::string_view s) {
        out.append(s);
        out.append("\r\n");
    };
    for (int i = 0; i < count && ok; ++i) {
        Ui().ProcessMessages();
        progress->Step();
        if (progress->CancelRequested()) {
            if (OnCancel) OnCancel(this);
            break;
        }
        TEntry e;
        // Raw printer codes are not text: they leave the line as it is.
        if (!ParseEntry(job.entries[i], e) || e.kind == 'C') continue;
        // Plain Windows-1252 text for people and other programs: accents stay
        // as typed, box letters become characters the code page has.
        std::string text = e.kind == 'B' ? BoxLettersAsText(e.text) : std::string(e.text);
        if (e.page != page) {
            emitLine(buffer);
            for (int l = line + 1; l <= TamanhoQteLinhas; ++l) emitLine("");
            // Pages without entries between the two stay as empty pages.
            for (int p = page + 1; p < e.page; ++p)
                for (int l = 1; l <= TamanhoQteLinhas; ++l) emitLine("");
            page = e.page;
            line = 1;
            buffer.clear();
        }
        if (e.line != line) {
            emitLine(buffer);
            for (int l = line + 1; l < e.line; ++l) emitLine("");
            line = e.line;
            buffer.clear();
        }
        const size_t col = static_cast<size_t>(e.column - 1);
        if (buffer.size() < col)
            buffer.append(col - buffer.size(), ' ');
        else
            buffer.resize(col);  // a later text overwrites an earlier one
        buffer += text;
        if (out.size() >= 64 * 1024) {
            ok = Put(f, out);
            out.clear();
        }
    }
    if (ok) {
        emitLine(buffer);
        ok = Put(f, out);
    }
    progress.reset();
    if (!ok || !target.Commit()) WriteError(arquivo);
    return true;
}

}  // namespace nota
