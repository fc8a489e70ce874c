#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace lq {
namespace {

std::string SystemText(int code) { return std::system_category().message(code); }

// Why a file of this kind is not read; "" for a regular file.
std::string KindRefusal(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return SystemText(EISDIR);
    if (S_ISFIFO(mode)) return "Is a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device";
    if (S_ISSOCK(mode)) return "Is a socket";
    return "Is not a regular file";
}

std::string TooLargeText(uint64_t limit) { return "File too large (more than " + std::to_string(limit) + " bytes)"; }

}  // namespace

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), error_(std::move(other.error_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
        error_ = std::move(other.error_);
    }
    return *this;
}

bool RegularFile::Open(const std::string& path, uint64_t maxSize) {
    Close();
    error_.clear();
    const auto refuse = [this](std::string why) {
        Close();
        error_ = std::move(why);
        return false;
    };
    // A look first, so that a device is not even opened (opening one may do something); then the
    // descriptor's own status decides, since the name may have changed in between.
    struct stat seen;
    if (stat(path.c_str(), &seen) != 0) return refuse(SystemText(errno));
    if (std::string why = KindRefusal(seen.st_mode); !why.empty()) return refuse(std::move(why));
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return refuse(SystemText(errno));
    if (fstat(fd_, &status_) != 0) return refuse(SystemText(errno));
    if (std::string why = KindRefusal(status_.st_mode); !why.empty()) return refuse(std::move(why));
    if (status_.st_size < 0 || static_cast<uint64_t>(status_.st_size) > maxSize) return refuse(TooLargeText(maxSize));
    // Reads of a regular file never wait anyway; the flag goes so that the descriptor, which may
    // be handed on, reads as any other.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

void RegularFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int RegularFile::Release() { return std::exchange(fd_, -1); }

int64_t RegularFile::ReadAt(int64_t offset, void* out, size_t size) {
    if (fd_ < 0 || offset < 0) return -1;
    char* to = static_cast<char*>(out);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd_, to + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = SystemText(errno);
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t limit, std::string* reason,
                                           bool prefixOnly) {
    const auto failed = [reason](const std::string& why) {
        if (reason) *reason = why;
        return std::nullopt;
    };
    RegularFile file;
    if (!file.Open(path, prefixOnly ? UINT64_MAX : limit)) return failed(file.Error());
    // One byte past the bound tells a file that grew while it was read (or a file whose size
    // says nothing, such as one of /proc) from one that fits.
    const size_t want = prefixOnly || limit == SIZE_MAX ? limit : limit + 1;
    // Read in place: room for the size the file states and one byte more, grown only when the
    // file turns out longer than it said.
    constexpr size_t kStep = 65536;
    const size_t stated = static_cast<size_t>(std::max<int64_t>(file.Size(), 0));
    std::string bytes(std::min(want, stated < SIZE_MAX - kStep ? std::max(stated + 1, kStep) : SIZE_MAX), '\0');
    size_t done = 0;
    while (done < want) {
        if (done == bytes.size()) bytes.resize(std::min(want, bytes.size() + std::max(bytes.size(), kStep)));
        const int64_t got = file.ReadAt(static_cast<int64_t>(done), bytes.data() + done, bytes.size() - done);
        if (got < 0) return failed(file.Error());
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    if (bytes.size() > limit) return failed(TooLargeText(limit));
    return bytes;
}

}  // namespace lq
