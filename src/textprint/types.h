// The text print engine's enumerations, the style byte and the two persistent
// option objects. Ordinal values and bit values are fixed: saved report files
// store them.
#pragma once

#include <cstdint>
#include <string>

#include "core/colour.h"
#include "core/text.h"

namespace nota {

enum class TModelo { Epson = 0, Rima = 1, HP = 2, Grafico = 3, Personalizado = 4 };
enum class TAcento { Transliterate = 0, SemAcento = 1 };
enum class TLinha { Seis = 0, Oito = 1 };
enum class TSize { S05cpp = 0, S10cpp = 1, S12cpp = 2, S17cpp = 3, S20cpp = 4 };
enum class TEstilo { Snegrito = 0, Sitalico = 1, Ssublinhado = 2 };
enum class TStatBut { Ativo = 0, Inativo = 1, Invisivel = 2 };
enum class TOrientacao { Retrato = 0, Paisagem = 1 };

// A set of TEstilo: bit n is the style of ordinal n (Snegrito is bit 0).
class TStyle {
public:
    TStyle() = default;
    TStyle(std::initializer_list<TEstilo> styles) {
        for (TEstilo s : styles) Include(s);
    }
    bool Contains(TEstilo s) const { return (bits_ >> static_cast<int>(s)) & 1u; }
    void Include(TEstilo s) { bits_ |= static_cast<uint8_t>(1u << static_cast<int>(s)); }
    void Exclude(TEstilo s) { bits_ &= static_cast<uint8_t>(~(1u << static_cast<int>(s))); }
    bool Empty() const { return bits_ == 0; }
    uint8_t Bits() const { return bits_; }
    bool operator==(const TStyle&) const = default;

private:
    uint8_t bits_ = 0;
};

// The style argument of ImpF and friends: eight flags in one byte.
using TEstiloTexto = uint8_t;
namespace estilo {
constexpr TEstiloTexto Negrito = 1;
constexpr TEstiloTexto Italico = 2;
constexpr TEstiloTexto Sublinhado = 4;
constexpr TEstiloTexto Expandido = 8;
constexpr TEstiloTexto Normal10 = 16;
constexpr TEstiloTexto Comprimir12 = 32;
constexpr TEstiloTexto Comprimir17 = 64;
constexpr TEstiloTexto Comprimir20 = 128;
}  // namespace estilo

// An entry stores the style with bold and italic swapped relative to the
// flags (1 italic, 2 bold); every reader of entries decodes this form.
constexpr int StoredStyleCode(TEstiloTexto flags) {
    return ((flags & 1) << 1) | ((flags & 2) >> 1) | (flags & ~3 & 0xFF);
}

// The control codes of the user-defined printer model: each a list of
// decimal byte values separated by single spaces.
struct TCustom {
    AnsiString NomeImpressora = "Modelo Personalizado - (Epson)";
    AnsiString AvancaOitavos = "27 48";
    AnsiString AvancaSextos = "27 50";
    AnsiString SaltoPagina = "12";
    AnsiString TamanhoPagina = "27 67 66";
    AnsiString Negrito = "27 69";
    AnsiString Italico = "27 52";
    AnsiString Sublinhado = "27 45 49";
    AnsiString Expandido = "27 14";
    AnsiString Normal10 = "18 27 80";
    AnsiString Comprimir12 = "18 27 77";
    AnsiString Comprimir17 = "27 80 27 15";
    AnsiString Comprimir20 = "27 77 27 15";
    AnsiString Reset = "27 80 18 20 27 53 27 70 27 45 48";
    AnsiString Inicializar = "27 64";

    void Assign(const TCustom& source) { *this = source; }
};

struct TPreviewOptions {
    bool PaginaZebrada = false;
    bool Remalina = false;
    AnsiString CaptionPreview = "TextPrinter Preview";
    int PreviewZoom = 100;  // 0 whole page, -1 fit width, 1..400 percent
    TColor CorPapelPreview = clWhite;
    TColor CorLetraPreview = clBlack;
    bool Preview = false;
    TStatBut BotaoSetup = TStatBut::Ativo;
    TStatBut BotaoImprimir = TStatBut::Ativo;
    TStatBut BotaoGravar = TStatBut::Ativo;
    TStatBut BotaoLer = TStatBut::Ativo;

    // Copies the page look only; captions, zoom, colours and buttons stay.
    void Assign(const TPreviewOptions& source) {
        PaginaZebrada = source.PaginaZebrada;
        Remalina = source.Remalina;
    }
};

}  // namespace nota
