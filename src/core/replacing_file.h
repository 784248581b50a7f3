// An output file written in full under a temporary name beside its target,
// then renamed over it. A reader never sees half a file, a failed or
// cancelled write leaves the old file as it was, and the target is never
// followed if it is a symbolic link: someone who places a link at the
// output path (in /tmp, say) cannot make the program overwrite the file it
// points to. The temporary file is created exclusively, so a name taken
// beforehand is never written through either.
#pragma once

#include <cstdio>
#include <string>

namespace nota {

class TReplacingFile {
public:
    explicit TReplacingFile(std::string target);
    // A file not committed is removed: the target stays as it was.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Creates the temporary file in the target's folder, with the target's
    // permissions when it exists (else the usual ones for a new file).
    // False, with Error() set, when the target is a symbolic link (ELOOP)
    // or a folder (EISDIR), or the folder does not take a new file.
    [[nodiscard]] bool Open();

    int Fd() const { return fd_; }
    // A stdio stream on the file, made on first use and owned here.
    std::FILE* Stream();
    // Closes the file so that another writer can fill it by its name
    // (the Qt PDF writers take a file name only).
    void CloseForWriterByName();
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }

    // Closes the file and renames it over the target. False, with Error()
    // set, when closing or renaming failed; the temporary file is then gone
    // and the target untouched.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    int Error() const { return error_; }

private:
    bool CloseFile();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    int error_ = 0;
};

}  // namespace nota
