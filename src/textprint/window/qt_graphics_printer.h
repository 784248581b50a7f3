// The graphics printer channel on Qt printing: the selected spooler printer,
// or a PDF file when one is named (tests, and exports a store sends on).
#pragma once

#include <memory>
#include <string>

#include "textprint/page_canvas.h"

class QPainter;
class QPrinter;

namespace nota {

class TReplacingFile;

class TQtGraphicsPrinter : public IGraphicsPrinter {
public:
    TQtGraphicsPrinter();
    ~TQtGraphicsPrinter() override;

    // Empty: print to the selected printer; a path: write a PDF there
    // (beside it first, renamed over it when the document is complete).
    void SetOutputFile(const std::string& utf8Path) { outputFile_ = utf8Path; }

    bool BeginDoc(TOrientacao orientation, const AnsiString& title) override;
    TGraphicsPageInfo PageInfo() override;
    bool NewPage() override;
    void DrawPicture(int x, int y, int width, int height, int pictureWidth, int pictureHeight,
                     const std::function<void(TPageCanvas&)>& draw) override;
    bool EndDoc() override;
    void Abort() override;
    AnsiString ErrorText() const override { return error_; }

private:
    std::string outputFile_;
    std::unique_ptr<TReplacingFile> pdf_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    AnsiString error_;
};

}  // namespace nota
