// The spooler channel and the printer list, through libcups. Jobs are raw:
// the spooler passes our bytes to the printer untouched.
#include <cups/cups.h>

#include <cstring>

#include "textprint/printer_output.h"
#include "textprint/printers.h"

namespace nota {

namespace {

// The name SelectPrinter chose; empty means nothing was chosen, so SelectedPrinter falls back to
// the spooler's own default.
AnsiString g_selected;

// Gives "Error N - text", or only "Error N" when libcups has no message; the message is turned
// from UTF-8 to Windows-1252.
AnsiString LastCupsError() {
    const char* text = cupsLastErrorString();
    return "Error " + std::to_string(static_cast<int>(cupsLastError())) +
           (text && *text ? " - " + Utf8ToCp1252(text) : "");
}

// One raw job on one queue: the constructor opens the job and its document, Write gathers bytes,
// Flush sends them and Finish closes the document. After any failure, Fail has recorded the error
// and the later calls return false.
class TSpoolerOutput : public TPrinterOutput {
public:
    TSpoolerOutput(const AnsiString& printer, const AnsiString& title) : printer_(Cp1252ToUtf8(printer)) {
        std::string name = Cp1252ToUtf8(title);
        if (name.empty()) name = "TextPrinter";
        job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, printer_.c_str(), name.c_str(), 0, nullptr);
        if (job_ == 0) {
            Fail();
            return;
        }
        // The job already exists when its document cannot start, so it is cancelled. Fail runs
        // first, so the error kept is that of the start and not of the cancel.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer_.c_str(), job_, name.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            Fail();
            Cancel();
            return;
        }
        started_ = true;
    }
    ~TSpoolerOutput() override {
        // A job still started here was never finished, so it is cancelled rather than left half
        // sent.
        if (started_) Cancel();
    }

    bool Write(std::string_view bytes) override {
        if (Failed()) return false;
        buffer_.append(bytes);
        // Bytes reach the spooler in batches of at least 64 KiB, not in one request per write.
        if (buffer_.size() >= kFlushAt) return Flush();
        return true;
    }

    bool Flush() override {
        if (Failed()) return false;
        if (buffer_.empty()) return true;
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer_.data(), buffer_.size()) != HTTP_STATUS_CONTINUE) {
            Fail();
            return false;
        }
        buffer_.clear();
        return true;
    }

    bool Finish() override {
        if (!Flush()) {
            Cancel();
            return false;
        }
        // Cleared before the document is closed, so the destructor cannot cancel a job already
        // handed over.
        started_ = false;
        ipp_status_t st = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.c_str());
        // Statuses above the last successful IPP code count as failure, and the job is then
        // cancelled.
        if (st > IPP_STATUS_OK_EVENTS_COMPLETE) {
            Fail();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), job_, 0);
            return false;
        }
        return true;
    }

    void Cancel() override {
        // Returns when there is no job to undo. An open document is closed before its job is
        // cancelled.
        if (!started_ && job_ == 0) return;
        if (started_) cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.c_str());
        started_ = false;
        if (job_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), job_, 0);
        job_ = 0;
    }

private:
    static constexpr size_t kFlushAt = 64 * 1024;

    void Fail() { SetError(static_cast<int>(cupsLastError()), LastCupsError()); }

    std::string printer_;
    int job_ = 0;
    bool started_ = false;
    std::string buffer_;
};

AnsiString DeviceToPort(const std::string& uri) {
    for (const char* scheme : {"parallel:", "serial:", "file:"}) {
        size_t n = std::strlen(scheme);
        if (uri.compare(0, n, scheme) == 0) {
            std::string path = uri.substr(n);
            while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
            size_t q = path.find('?');
            return Utf8ToCp1252(path.substr(0, q));
        }
    }
    return Utf8ToCp1252(uri);
}

}  // namespace

std::unique_ptr<TPrinterOutput> OpenSpoolerOutput(const AnsiString& printer, const AnsiString& title) {
    return std::make_unique<TSpoolerOutput>(printer, title);
}

std::vector<TPrinterInfo> InstalledPrinters() {
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<TPrinterInfo> out;
    for (int i = 0; i < n; ++i) {
        // Instances of a queue are skipped, so each queue appears once under its own name.
        if (dests[i].instance != nullptr) continue;
        TPrinterInfo p;
        p.name = Utf8ToCp1252(dests[i].name);
        if (const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options))
            p.info = Utf8ToCp1252(info);
        if (const char* uri = cupsGetOption("device-uri", dests[i].num_options, dests[i].options))
            p.deviceUri = Utf8ToCp1252(uri);
        p.isDefault = dests[i].is_default != 0;
        out.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
    return out;
}

// Tries the explicit choice first, then the spooler's default, then the first queue, and gives
// empty when there are no queues.
AnsiString SelectedPrinter() {
    if (!g_selected.empty()) return g_selected;
    auto printers = InstalledPrinters();
    for (const auto& p : printers)
        if (p.isDefault) return p.name;
    return printers.empty() ? AnsiString() : printers.front().name;
}

void SelectPrinter(const AnsiString& name) { g_selected = name; }

AnsiString PrinterPort(const AnsiString& printer) {
    for (const auto& p : InstalledPrinters())
        if (p.name == printer) return DeviceToPort(Cp1252ToUtf8(p.deviceUri));
    return {};
}

}  // namespace nota
