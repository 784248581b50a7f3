/*
 * Writes an output file under an exclusively created temporary name in the target's folder, then
 * renames it over the target on Commit; Discard or the destructor removes it instead. Open must
 * succeed first. Data then goes through Fd(), through Stream(), or, after CloseForWriterByName,
 * through another writer that opens TempPath(). error_ keeps the errno of the failure recorded by
 * Open, Stream or Commit.
 */
#include "core/replacing_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace nota {
namespace {

// Eight characters, each byte taken modulo the 62 letters and digits of kLetters.
std::string RandomSuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy source: the exclusive create still keeps us safe, the
        // name is only less surprising.
        const auto seed = static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::time(nullptr));
        // The fallback bytes are successive 5-bit shifts of a seed made from the pid and the time.
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string s;
    for (unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
    return s;
}

}  // namespace

TReplacingFile::TReplacingFile(std::string target) : target_(std::move(target)) {}

TReplacingFile::~TReplacingFile() { Discard(); }

bool TReplacingFile::Open() {
    error_ = 0;
    struct stat st;
    // lstat rather than stat, so a link at the target is seen as a link and refused.
    bool exists = ::lstat(target_.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        error_ = ELOOP;
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error_ = EISDIR;
        return false;
    }
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The name starts with '.' and sits in the target's folder, so the later rename stays within
    // one file system. A name already taken costs one more attempt, up to 100.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + "." + RandomSuffix() + ".tmp";
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = candidate;
            break;
        }
        if (errno != EEXIST) {
            error_ = errno;
            return false;
        }
    }
    if (fd_ < 0) {
        error_ = EEXIST;
        return false;
    }
    // The replacement keeps the permissions the store gave the old file.
    if (exists && S_ISREG(st.st_mode)) (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
}

std::FILE* TReplacingFile::Stream() {
    if (stream_ == nullptr && fd_ >= 0) {
        // From here on the stream owns the descriptor, so CloseFile closes it through fclose only.
        stream_ = ::fdopen(fd_, "wb");
        if (stream_ == nullptr) error_ = errno;
    }
    return stream_;
}

bool TReplacingFile::CloseFile() {
    bool ok = true;
    if (stream_ != nullptr) {
        // fclose flushes buffered data, so a full disk can first show up here, and Commit then
        // does not rename.
        if (std::fclose(stream_) != 0) {
            error_ = errno;
            ok = false;
        }
        stream_ = nullptr;
        fd_ = -1;
    } else if (fd_ >= 0) {
        if (::close(fd_) != 0) {
            error_ = errno;
            ok = false;
        }
        fd_ = -1;
    }
    return ok;
}

// temp_ is kept, so Commit or Discard still acts on the file the other writer fills.
void TReplacingFile::CloseForWriterByName() { (void)CloseFile(); }

bool TReplacingFile::Commit() {
    if (temp_.empty()) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    // rename() replaces a link at the target with the file, never writes
    // through it, whatever appeared there since Open.
    if (!CloseFile() || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        // Keeps an error already recorded, such as a failed close, ahead of rename's errno.
        if (error_ == 0) error_ = errno;
        Discard();
        return false;
    }
    // Cleared so the destructor's Discard does not try to unlink the old temporary name.
    temp_.clear();
    return true;
}

// Can run more than once: a later call finds no descriptor and no temporary name.
void TReplacingFile::Discard() {
    (void)CloseFile();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace nota
