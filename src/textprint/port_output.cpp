// The port channel: the port's device (or any file) opened for writing with
// plain POSIX calls, so a write error is seen at the write that failed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <memory>

#include "core/replacing_file.h"
#include "core/text.h"
#include "textprint/printer_output.h"

namespace nota {

namespace {

// The Portuguese explanation of the errors a port or a file gives most often.
AnsiString ErrnoText(int err) {
    switch (err) {
        case ENOENT: return Ansi("dispositivo ou pasta não encontrado");
        case EACCES:
        case EPERM: return Ansi("sem permissão de escrita");
        case ENOSPC: return Ansi("sem espaço para gravar");
        case EIO: return Ansi("erro de entrada/saída na impressora");
        case EBUSY: return Ansi("dispositivo ocupado");
        case ENXIO:
        case ENODEV: return Ansi("impressora não conectada");
        case EISDIR: return Ansi("o nome é uma pasta");
        case ELOOP: return Ansi("o nome é um link simbólico");
        case EROFS: return Ansi("dispositivo somente para leitura");
        case EPIPE: return Ansi("a impressora fechou a conexão");
        default: return Ansi(std::strerror(err));
    }
}

class TPortOutput : public TPrinterOutput {
public:
    // A device named by a port ("LPT1") must exist: creating a file in its
    // place would swallow the print silently. Any other name is a file,
    // written beside its name and renamed over it once complete (never
    // through a link at that name); a FIFO or device there is written as is.
    TPortOutput(std::string path, bool mustExist) : path_(std::move(path)) {
        const std::string name = Cp1252ToUtf8(path_);
        struct stat st;
        const bool special = !mustExist && ::lstat(name.c_str(), &st) == 0 &&
                             (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
        if (mustExist || special) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) Fail(errno);
            return;
        }
        file_ = std::make_unique<TReplacingFile>(name);
        if (!file_->Open()) {
            Fail(file_->Error());
            file_.reset();
            return;
        }
        fd_ = file_->Fd();
    }
    ~TPortOutput() override {
        // An unfinished file goes with file_; the old one stays.
        if (!file_ && fd_ >= 0) ::close(fd_);
    }

    bool Write(std::string_view bytes) override {
        if (Failed()) return false;
        buffer_.append(bytes);
        if (buffer_.size() >= kFlushAt) return Flush();
        return true;
    }

    bool Flush() override {
        if (Failed()) return false;
        size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                Fail(errno);
                return false;
            }
            done += static_cast<size_t>(n);
        }
        buffer_.clear();
        return true;
    }

    bool Finish() override {
        bool ok = Flush();
        if (file_) {
            if (ok && !file_->Commit()) {
                Fail(file_->Error());
                ok = false;
            }
            file_.reset();
            fd_ = -1;
            return ok;
        }
        if (fd_ >= 0) {
            // A regular file is written through to the disk's cache; a close
            // that fails (a full network share) still counts as a failure.
            if (::close(fd_) != 0 && ok) {
                Fail(errno);
                ok = false;
            }
            fd_ = -1;
        }
        return ok;
    }

    void Cancel() override {
        if (file_)
            file_.reset();
        else if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    static constexpr size_t kFlushAt = 64 * 1024;

    void Fail(int err) { SetError(err, path_ + ": " + ErrnoText(err)); }

    AnsiString path_;                       // Windows-1252, as the port property holds it
    std::unique_ptr<TReplacingFile> file_;  // for a file; owns fd_ then
    int fd_ = -1;
    std::string buffer_;
};

std::string UpperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PortDevicePath(std::string_view portName) {
    std::string name = UpperAscii(portName);
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name == "PRN") name = "LPT1";
    auto number = [&](size_t prefix) -> int {
        if (name.size() <= prefix || name.size() > prefix + 1) return 0;
        char d = name[prefix];
        return d >= '1' && d <= '9' ? d - '0' : 0;
    };
    if (name.rfind("LPT", 0) == 0 && number(3) > 0) {
        // Printers today sit on USB; a machine with a real parallel port has
        // /dev/lp0 and usually no USB printer device.
        std::string usb = "/dev/usb/lp" + std::to_string(number(3) - 1);
        std::string parallel = "/dev/lp" + std::to_string(number(3) - 1);
        if (Exists(usb) || !Exists(parallel)) return Exists(usb) ? usb : parallel;
        return parallel;
    }
    if (name.rfind("COM", 0) == 0 && number(3) > 0) return "/dev/ttyS" + std::to_string(number(3) - 1);
    return std::string(portName);
}

std::unique_ptr<TPrinterOutput> OpenPortOutput(std::string_view portName) {
    std::string path = PortDevicePath(portName);
    return std::make_unique<TPortOutput>(path, path != portName || path.rfind("/dev/", 0) == 0);
}

std::unique_ptr<TPrinterOutput> OpenFileOutput(const std::string& path) {
    return std::make_unique<TPortOutput>(path, false);
}

}  // namespace nota
