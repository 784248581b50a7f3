// Where the bytes of a character-model print run go: a port (a device or a
// file opened for writing) or a raw job of the system print spooler. Both
// buffer their writes and report the first failure; once failed they accept
// nothing more, so a run never carries on into a printer that stopped.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/text.h"

namespace nota {

class TPrinterOutput {
public:
    virtual ~TPrinterOutput() = default;
    // False once a write has failed (now or before).
    virtual bool Write(std::string_view bytes) = 0;
    // Sends what is buffered; false when the printer did not take it.
    virtual bool Flush() = 0;
    // Ends the output normally: the port is closed, the spooler job submitted.
    virtual bool Finish() = 0;
    // Ends the output after a failure: the spooler job is withdrawn.
    virtual void Cancel() = 0;

    int ErrorCode() const { return errorCode_; }
    const AnsiString& ErrorText() const { return errorText_; }

protected:
    void SetError(int code, AnsiString text) {
        if (errorCode_ == 0) {
            errorCode_ = code == 0 ? -1 : code;
            errorText_ = std::move(text);
        }
    }
    bool Failed() const { return errorCode_ != 0; }

private:
    int errorCode_ = 0;
    AnsiString errorText_;
};

// The device a port name stands for: "LPT1" is the first USB printer device
// when there is one, else the first parallel port; "COM1" the first serial
// port; "PRN" is LPT1. Any other name is a path. Case and a trailing ":" do
// not matter ("lpt1:" is LPT1).
std::string PortDevicePath(std::string_view portName);

// Opens the port's device, which must exist; any other name is a file,
// created or truncated. Names are Windows-1252. On failure the error code is
// the system's errno and the text names the device.
std::unique_ptr<TPrinterOutput> OpenPortOutput(std::string_view portName);
// A file taken as it stands (a printer stream saved to a file).
std::unique_ptr<TPrinterOutput> OpenFileOutput(const std::string& path);

// A raw job on `printer` of the spooler, titled `title`. On failure the error
// code is the spooler's status number and the text its explanation.
std::unique_ptr<TPrinterOutput> OpenSpoolerOutput(const AnsiString& printer, const AnsiString& title);

}  // namespace nota
