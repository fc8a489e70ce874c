#pragma once
// Reading files that came from elsewhere (a lesson module, an older version's data): only a
// regular file is read, it is opened without waiting for anything, and no more than a bound is
// ever read from it. A named pipe, a device (a link to /dev/zero), a socket or a folder is refused
// at once with a reason, so no road that reads such a file can hang or read without end.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lq {

class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile() { Close(); }
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens `path` for reading without waiting (a named pipe without a writer would hold the
    // caller in open(2) for good) and keeps it only when it is a regular file, or a link to one,
    // of at most `maxSize` bytes. Otherwise false with the reason in Error(): the system's text
    // ("No such file or directory", "Permission denied", "Is a directory"), "Is a named pipe",
    // "Is a device", "Is a socket", or "File too large (more than N bytes)".
    bool Open(const std::string& path, uint64_t maxSize = UINT64_MAX);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    int Fd() const { return fd_; }
    // The file's status when it was opened (its size, inode and times).
    const struct stat& Status() const { return status_; }
    int64_t Size() const { return static_cast<int64_t>(status_.st_size); }
    const std::string& Error() const { return error_; }

    // Up to `size` bytes from `offset` on: the number read, fewer only at the end of the file, or
    // -1 when a read fails (the reason in Error()).
    int64_t ReadAt(int64_t offset, void* out, size_t size);
    // Hands the open descriptor to the caller, who closes it; the object is closed after.
    int Release();

private:
    int fd_ = -1;
    struct stat status_ {};
    std::string error_;
};

// The bytes of the regular file `path`, or nullopt with the reason in `reason` (RegularFile::Open's,
// or a failed read's). A file of more than `limit` bytes is refused with "File too large (more
// than N bytes)", also when it grows past the bound while it is read; with `prefixOnly` its first
// `limit` bytes are taken instead, and the rest is never read.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t limit, std::string* reason = nullptr,
                                           bool prefixOnly = false);

}  // namespace lq
