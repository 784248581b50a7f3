/*
 * Runs one Qt print job per BeginDoc/EndDoc pair, either on the spooler printer selected in the
 * program or into a PDF that is written beside its target and renamed over it when complete.
 * BeginDoc creates the QPrinter and QPainter that PageInfo, NewPage and DrawPicture use, so those
 * calls belong only between a successful BeginDoc and EndDoc or Abort. Each failure leaves its
 * message in error_ for ErrorText, and the members are reset so another document can begin.
 */
#include "textprint/window/qt_graphics_printer.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "core/replacing_file.h"
#include "core/text.h"
#include "textprint/printers.h"
#include "textprint/window/qt_page_canvas.h"
#include "ui/qt_text.h"

namespace nota {

TQtGraphicsPrinter::TQtGraphicsPrinter() = default;
TQtGraphicsPrinter::~TQtGraphicsPrinter() {
    if (painter_ && painter_->isActive()) painter_->end();
}

bool TQtGraphicsPrinter::BeginDoc(TOrientacao orientation, const AnsiString& title) {
    error_.clear();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // With no output file, the job goes to the selected printer. Otherwise Qt writes into the
    // replacing file's temporary path, which the file object has closed for Qt to open by name.
    if (outputFile_.empty()) {
        AnsiString name = SelectedPrinter();
        printer_->setPrinterName(ToQString(name));
    } else {
        pdf_ = std::make_unique<TReplacingFile>(outputFile_);
        if (!pdf_->Open()) {
            error_ = Ansi("Erro na abertura do arquivo...\r\rArquivo: ") + Utf8ToCp1252(outputFile_);
            pdf_.reset();
            printer_.reset();
            return false;
        }
        pdf_->CloseForWriterByName();
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(pdf_->TempPath()));
    }
    printer_->setPageOrientation(orientation == TOrientacao::Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setDocName(ToQString(title));
    painter_ = std::make_unique<QPainter>();
    // On failure, all three members are dropped, so no half-built job remains for EndDoc or Abort
    // to meet.
    if (!painter_->begin(printer_.get())) {
        error_ = outputFile_.empty() ? Ansi("Não foi possível abrir a impressora ") + SelectedPrinter()
                                     : Ansi("Erro na abertura do arquivo...\r\rArquivo: ") + Utf8ToCp1252(outputFile_);
        painter_.reset();
        printer_.reset();
        pdf_.reset();
        return false;
    }
    return true;
}

TGraphicsPageInfo TQtGraphicsPrinter::PageInfo() {
    TGraphicsPageInfo info;
    const QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
    const QRectF page = printer_->pageRect(QPrinter::DevicePixel);
    info.pageWidth = static_cast<int>(paper.width());
    info.pageHeight = static_cast<int>(paper.height());
    // Offsets are the unprintable margin: the printable area's corner minus the paper's, in device
    // pixels.
    info.offsetX = static_cast<int>(page.left() - paper.left());
    info.offsetY = static_cast<int>(page.top() - paper.top());
    info.dpiX = printer_->logicalDpiX();
    info.dpiY = printer_->logicalDpiY();
    return info;
}

bool TQtGraphicsPrinter::NewPage() {
    if (printer_->newPage()) return true;
    error_ = Ansi("A impressora não aceitou uma nova página");
    return false;
}

void TQtGraphicsPrinter::DrawPicture(int x, int y, int width, int height, int pictureWidth, int pictureHeight,
                                     const std::function<void(TPageCanvas&)>& draw) {
    painter_->save();
    painter_->translate(x, y);
    // Maps picture units onto the target box. A 640 x 400 picture drawn into 3200 x 2000 is scaled
    // by 5 on each axis, and the clip is then set in picture units.
    painter_->scale(static_cast<double>(width) / pictureWidth, static_cast<double>(height) / pictureHeight);
    painter_->setClipRect(QRectF(0, 0, pictureWidth, pictureHeight));
    TQtPageCanvas canvas(*painter_);
    draw(canvas);
    // Restoring drops this picture's transform and clip before the next picture.
    painter_->restore();
}

bool TQtGraphicsPrinter::EndDoc() {
    // ok is false when there is no painter or the painter fails to end.
    bool ok = painter_ && painter_->end();
    painter_.reset();
    printer_.reset();  // the PDF is complete on disk once its printer goes
    if (pdf_) {
        // The PDF is committed only after a complete job; otherwise resetting pdf_ discards the
        // temporary file.
        if (ok && !pdf_->Commit()) {
            error_ = Ansi("Erro na gravaçao do arquivo...\r\rArquivo: ") + Utf8ToCp1252(outputFile_);
            ok = false;
        }
        pdf_.reset();
    }
    // A generic message, used only when no step recorded a specific one.
    if (!ok && error_.empty()) error_ = Ansi("A impressão não foi concluída");
    return ok;
}

void TQtGraphicsPrinter::Abort() {
    if (printer_) printer_->abort();
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    printer_.reset();
    pdf_.reset();  // the unfinished PDF goes; an older file stays
}

}  // namespace nota
