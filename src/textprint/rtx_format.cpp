#include "textprint/rtx_format.h"

#include "core/numfmt.h"
#include "textprint/entry.h"

namespace nota {

namespace {

const char* const kSizeCodes[] = {"F05", "F10", "F12", "F17", "F20"};

std::string Six(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", v);
    return buf;
}

// Splits at LF, dropping one CR before it; a last line without a line end
// still counts.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {}
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        size_t lf = rest_.find('\n');
        line = rest_.substr(0, lf);
        rest_ = lf == std::string_view::npos ? std::string_view() : rest_.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number_;
        return true;
    }
    int Number() const { return number_; }

private:
    std::string_view rest_;
    int number_ = 0;
};

bool DigitsOnly(std::string_view s, int& value) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

AnsiString Invalid() { return Ansi("Formato do arquivo é inválido..."); }

AnsiString Invalid(const std::string& why) { return Invalid() + "\r\r" + Ansi(why); }

}  // namespace

const AnsiString& RtxFirstLine() {
    static const AnsiString line = Ansi("<< TextPrinter 3.0 - Quorvent Informática >>");
    return line;
}

const AnsiString& RtxSecondLine() {
    static const AnsiString line = Ansi("<< ESTE  ARQUIVO NÃO DEVE SER EDITADO >>");
    return line;
}

std::string RtxHeader(const AnsiString& title, int count, int lines, int columns, TLinha spacing, TSize size,
                      TStyle styles) {
    AnsiString oneLine = title;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    std::string h;
    h += RtxFirstLine() + "\r\n";
    h += RtxSecondLine() + "\r\n";
    h += Six(count) + "\r\n";
    h += oneLine + "\r\n";
    h += Six(lines) + "\r\n";
    h += Six(columns) + "\r\n";
    h += spacing == TLinha::Oito ? "8\r\n" : "6\r\n";
    h += std::string(kSizeCodes[static_cast<int>(size)]) + "\r\n";
    if (styles.Contains(TEstilo::Snegrito)) h += "N";
    if (styles.Contains(TEstilo::Sitalico)) h += "I";
    if (styles.Contains(TEstilo::Ssublinhado)) h += "S";
    h += "\r\n";
    return h;
}

bool ParseRtx(std::string_view bytes, TRtxReport& out, AnsiString& error) {
    out = TRtxReport{};
    LineReader reader(bytes);
    std::string_view line;
    if (!reader.Next(line) || line != RtxFirstLine()) {
        error = Invalid();
        return false;
    }
    std::string_view header[8];
    for (auto& h : header) {
        if (!reader.Next(h)) {
            error = Invalid("O arquivo termina antes do fim do cabeçalho.");
            return false;
        }
    }
    // header[0] is the "do not edit" line, not checked.
    if (!DigitsOnly(header[1], out.declaredCount) || !DigitsOnly(header[3], out.lines) ||
        !DigitsOnly(header[4], out.columns)) {
        error = Invalid();
        return false;
    }
    // Entries hold lines and columns in three digits: a page outside that
    // cannot be printed or shown.
    if (out.lines < 1 || out.lines > kMaxLine || out.columns < 1 || out.columns > kMaxColumn) {
        error = Invalid("Tamanho de página fora dos limites: " + std::to_string(out.lines) + " linhas, " +
                        std::to_string(out.columns) + " colunas (de 1 a 999).");
        return false;
    }
    out.title = AnsiString(header[2]);
    out.spacing = header[5] == "6" ? TLinha::Seis : TLinha::Oito;
    for (int i = 0; i < 5; ++i)
        if (header[6] == kSizeCodes[i]) out.size = static_cast<TSize>(i);
    if (header[7].find('N') != std::string_view::npos) out.styles.Include(TEstilo::Snegrito);
    if (header[7].find('I') != std::string_view::npos) out.styles.Include(TEstilo::Sitalico);
    if (header[7].find('S') != std::string_view::npos) out.styles.Include(TEstilo::Ssublinhado);

    while (reader.Next(line)) {
        if (line.empty()) continue;  // a blank line (an editor's last line end) holds no entry
        TEntry e;
        bool ok = ParseEntry(line, e) && e.line >= 1 && e.column >= 1;
        // Control bytes in a text would reach the printer as commands of
        // their own; the format has none (raw codes are "C" entries).
        for (size_t i = 0; ok && i < e.text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(e.text[i]);
            ok = c >= 0x20 && c != 0x7F;
        }
        if (!ok) {
            error = Invalid("A linha " + std::to_string(reader.Number()) + " do arquivo não é um texto do relatório.");
            return false;
        }
        if (static_cast<int>(out.entries.size()) >= kRtxMaxEntries) {
            error = Invalid("O arquivo tem mais textos do que um relatório pode ter.");
            return false;
        }
        out.entries.push_back(line);
    }
    return true;
}

}  // namespace nota
