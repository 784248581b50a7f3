// The questions the report preview asks the operator: a page number, file
// names, the printer dialog, and messages. One small interface, so tests
// answer them without a display and the preview needs no application-wide
// dialog service.
#pragma once

#include <string>

class QPrinter;
class QWidget;

namespace nota {

class TReportPreviewPrompts {
public:
    virtual ~TReportPreviewPrompts() = default;
    // Asks for a line of text; false when the operator cancels.
    virtual bool InputQuery(QWidget* parent, const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // A file to save to or load from (UTF-8 path); empty when cancelled.
    virtual std::string SaveFileName(QWidget* parent, const std::string& caption, const std::string& filter) = 0;
    virtual std::string OpenFileName(QWidget* parent, const std::string& caption, const std::string& filter) = 0;
    // The printer dialog (printing: copies and page range too); false when cancelled.
    virtual bool SetupPrinter(QWidget* parent, QPrinter& printer, bool printing) = 0;
    virtual void ShowError(QWidget* parent, const std::string& message) = 0;
};

// The Qt dialogs. Texts are UTF-8.
TReportPreviewPrompts& QtReportPreviewPrompts();

}  // namespace nota
