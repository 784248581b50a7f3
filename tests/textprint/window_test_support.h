// Test helpers for the text print windows: dialogs answered by the test,
// and a page drawn the way the preview and the graphic printer draw it.
#pragma once

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <deque>

#include "textprint/window/qt_page_canvas.h"
#include "core/dialogs.h"
#include "ui/qt_text.h"
#include "textprint_test_support.h"

namespace nota::test {

// Answers the windows' questions as told and records what they asked, in
// the shape the windows used to ask: messages, Yes/No confirmations, the
// page prompt, the save and open dialogs.
class TTestDialogs : public IDialogService {
public:
    struct SaveChoice {
        QString file;
        int filterIndex = 1;
    };
    std::vector<QString> messages;
    std::deque<bool> confirmAnswers;  // No when exhausted
    std::deque<std::optional<QString>> textAnswers;
    std::optional<SaveChoice> saveAnswer;
    std::optional<QString> openAnswer;
    int confirms = 0, texts = 0, saves = 0, opens = 0;
    QStringList lastFilters;
    QString lastInitialName;

    TModalResult ShowMessage(const TMessageRequest& r) override {
        const QString text = ToQString(r.Text);
        if (r.Buttons & mbYes) {  // a Yes / No confirmation
            ++confirms;
            lastConfirm = text;
            if (confirmAnswers.empty()) return mrNo;
            bool a = confirmAnswers.front();
            confirmAnswers.pop_front();
            return a ? mrYes : mrNo;
        }
        messages.push_back(text);
        return (r.Buttons & mbAbort) ? mrAbort : mrOK;  // the port question is answered Abort
    }
    bool InputQuery(const AnsiString&, const AnsiString&, AnsiString& value) override {
        ++texts;
        if (textAnswers.empty()) return false;
        const std::optional<QString> answer = textAnswers.front();
        textAnswers.pop_front();
        if (!answer) return false;
        value = FromQString(*answer);
        return true;
    }
    std::optional<TFileChoice> SaveFile(const AnsiString&, const std::vector<AnsiString>& filters,
                                        const std::string& initialPath) override {
        ++saves;
        Record(filters);
        lastInitialName = QFileInfo(QString::fromStdString(initialPath)).fileName();
        if (!saveAnswer) return std::nullopt;
        return TFileChoice{saveAnswer->file.toStdString(), saveAnswer->filterIndex};
    }
    std::optional<std::string> OpenFile(const AnsiString&, const std::vector<AnsiString>& filters,
                                        const std::string&) override {
        ++opens;
        Record(filters);
        if (!openAnswer) return std::nullopt;
        return openAnswer->toStdString();
    }
    bool SetupPrinter(QPrinter&, bool) override { return false; }
    QString lastConfirm;

private:
    void Record(const std::vector<AnsiString>& filters) {
        lastFilters.clear();
        for (const AnsiString& f : filters) lastFilters << ToQString(f);
    }
};

// One page of the open job drawn at one pixel per picture pixel.
inline QImage DrawPage(TTextPrinter& tp, int page, bool preview, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta);  // anything not painted shows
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
