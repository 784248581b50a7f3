// The printers the system spooler knows, and the process-wide "selected
// printer" that the setup dialog changes and the spooler channel prints to.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"

namespace nota {

struct TPrinterInfo {
    AnsiString name;       // the spooler's queue name
    AnsiString info;       // its description, may be empty
    AnsiString deviceUri;  // where the spooler sends it ("socket://...", "usb://...")
    bool isDefault = false;
};

// Asks the spooler each time (printers come and go). Empty when the spooler
// cannot be reached.
std::vector<TPrinterInfo> InstalledPrinters();

// The printer chosen in this process; until one is chosen, the spooler's
// default, else its first printer, else empty.
AnsiString SelectedPrinter();
void SelectPrinter(const AnsiString& name);

// The port a printer is attached to, for the port channel: the device path
// of a parallel, serial, USB-class or file queue ("parallel:/dev/lp0" gives
// "/dev/lp0"), otherwise its device address as the spooler has it.
AnsiString PrinterPort(const AnsiString& printer);

}  // namespace nota
