// Recorded pages and band reports on a real printer (or Qt's PDF printer),
// at the device's resolution.
#pragma once

class QPrinter;
class QWidget;

namespace nota {

class TBandReport;
class TRptPageStore;
class IDialogService;

// Paper size, orientation, copies and page range of the report's settings.
void ConfigurePrinter(QPrinter& printer, const TRptPageStore& store);

// Prints finished pages in the printer's page range (all when it has none).
void PrintStoredPages(QPrinter& printer, const TRptPageStore& store);

// Generates the report again straight to the printer: each page goes out
// as soon as it is finished and is not kept. Shows a progress window when
// the report asks for one (`parent` may be null).
void PrintBandReport(TBandReport& report, QPrinter& printer, QWidget* parent = nullptr);

// Gives the report its preview window and printer output. Their questions go
// to `dialogs`, or to the process-wide service when that is null.
void InstallReportWindows(TBandReport& report, IDialogService* dialogs = nullptr);

}  // namespace nota
