// Test helpers for the text print windows: dialogs answered by the test,
// and a page drawn the way the preview and the graphic printer draw it.
#pragma once

#include <QImage>
#include <QPainter>
#include <deque>

#include "textprint/window/qt_page_canvas.h"
#include "textprint/window/text_dialogs.h"
#include "textprint_test_support.h"

namespace nota::test {

class TTestDialogs : public ITextDialogs {
public:
    std::vector<QString> messages;
    std::deque<bool> confirmAnswers;       // No when exhausted
    std::deque<std::optional<QString>> textAnswers;
    std::optional<SaveChoice> saveAnswer;
    std::optional<QString> openAnswer;
    int confirms = 0, texts = 0, saves = 0, opens = 0;
    QStringList lastFilters;
    QString lastInitialName;

    void Message(QWidget*, const QString& text, TMessageKind) override { messages.push_back(text); }
    bool AskRetry(QWidget*, const QString& text) override {
        messages.push_back(text);
        return false;
    }
    bool Confirm(QWidget*, const QString& text) override {
        ++confirms;
        lastConfirm = text;
        if (confirmAnswers.empty()) return false;
        bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override {
        ++texts;
        if (textAnswers.empty()) return std::nullopt;
        const bool given = textAnswers.front().has_value();
        QString text = given ? *textAnswers.front() : QString();
        textAnswers.pop_front();
        if (!given) return std::nullopt;
        return text;
    }
    std::optional<SaveChoice> SaveFile(QWidget*, const QString&, const QStringList& filters,
                                       const QString& initialName) override {
        ++saves;
        lastFilters = filters;
        lastInitialName = initialName;
        return saveAnswer;
    }
    std::optional<QString> OpenFile(QWidget*, const QString&, const QStringList& filters) override {
        ++opens;
        lastFilters = filters;
        return openAnswer;
    }
    QString lastConfirm;
};

// One page of the open job drawn at one pixel per picture pixel.
inline QImage DrawPage(TTextPrinter& tp, int page, bool preview, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta);   // anything not painted shows
    QPainter p(&img);
    TQtPageCanvas canvas(p);
    tp.DesenharPagina(page, canvas, preview);
    return img;
}

// Columns of `img` holding a dark pixel within rows [top, bottom).
inline std::pair<int, int> InkColumns(const QImage& img, int top, int bottom) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

}  // namespace nota::test
