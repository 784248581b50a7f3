/*
 * Maps design face names to installed families, builds Qt fonts sized for a painter working in
 * tenths of a millimetre, and measures text. TRptTextMeasure measures against a 1-by-1 image set
 * to 254 dpi and caches one metrics object per distinct TRptFont, built on first use and kept for
 * the measurer's lifetime, so every width and height comes out in dots of that image, which are
 * tenths of a millimetre.
 */
#include "report/fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "core/text.h"
#include "ui/qt_text.h"

namespace nota {

// Any face not listed is returned as given.
std::string ReportFontFamily(std::string_view designName) {
    if (SameText(designName, "Arial")) return "Liberation Sans";
    if (SameText(designName, "Times New Roman")) return "Liberation Serif";
    if (SameText(designName, "Courier New")) return "Liberation Mono";
    if (SameText(designName, "Tahoma") || SameText(designName, "MS Sans Serif")) return "DejaVu Sans Condensed";
    return std::string(designName);
}

QFont ReportQFont(const TRptFont& font, double dpi) {
    QFont f(QString::fromStdString(ReportFontFamily(font.Name)));
    // The painter is scaled to tenths of a millimetre; a point is 254/72 of
    // them, and Qt turns points into dots with the device's dpi.
    f.setPointSizeF(font.Size * 254.0 / dpi);
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

struct TRptTextMeasure::Impl {
    QImage device{1, 1, QImage::Format_RGB32};
    struct Cached {
        TRptFont font;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    std::vector<Cached> cache;
    const TRptFont* last = nullptr;
    QFontMetricsF* lastMetrics = nullptr;

    Impl() {
        // At 254 dpi one dot of this image is one tenth of a millimetre.
        device.setDotsPerMeterX(10000);  // 254 dpi
        device.setDotsPerMeterY(10000);
    }

    // Each metrics object lives on the heap behind a unique_ptr, so references handed out earlier
    // stay valid as the vector grows. Passing 254 to ReportQFont matches the image's resolution,
    // so the font size is not rescaled.
    QFontMetricsF& For(const TRptFont& font) {
        for (Cached& c : cache)
            if (c.font == font) return *c.metrics;
        QFont qf = ReportQFont(font, 254.0);
        cache.push_back({font, std::make_unique<QFontMetricsF>(qf, &device)});
        return *cache.back().metrics;
    }
};

TRptTextMeasure::TRptTextMeasure() : impl_(std::make_unique<Impl>()) {}
TRptTextMeasure::~TRptTextMeasure() = default;

double TRptTextMeasure::TextWidth(const TRptFont& font, std::string_view ansiText) {
    // Empty text returns 0 before the cache is touched, so no metrics are built for it.
    if (ansiText.empty()) return 0;
    return impl_->For(font).horizontalAdvance(ToQString(ansiText));
}

double TRptTextMeasure::LineHeight(const TRptFont& font) { return impl_->For(font).height(); }

}  // namespace nota
