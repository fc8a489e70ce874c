#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/UserFolders.h"

namespace lq {
namespace {

std::string RuntimeLockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return {};
    return WithoutTrailingSlashes(runtime) + "/" + name + ".lock";
}

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache): a folder of the user's own, never a
// shared one such as /tmp, where another user could make the file first and hold its lock.
std::string CacheLockPath(const std::string& name) {
    const std::string cache = UserFolder("XDG_CACHE_HOME", ".cache");
    return cache.empty() ? std::string() : cache + "/lindquest/" + name + ".lock";
}

// Opens the lock file, made when missing; -1 unless it is a regular file of this user.
int OpenLockFile(const std::string& path) {
    // O_CLOEXEC: a program started later must never inherit (and so keep) the lock.
    // O_NOFOLLOW: the name must not lead elsewhere.
    int fd;
    do {
        fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // A file another user made (and may hold a lock on) says nothing about this user's copies.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

// Makes the folders of `path` that are missing, for this user alone.
void MakeFolderOf(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (std::filesystem::is_directory(folder, ec)) return;
    std::filesystem::create_directories(folder.parent_path(), ec);
    mkdir(folder.c_str(), 0700);
}

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockPath(const std::string& name) {
    const std::string runtime = RuntimeLockPath(name);
    return runtime.empty() ? CacheLockPath(name) : runtime;
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name, int timeoutMs) {
    Release();

    // The runtime folder first; when it is unusable, the user's cache folder.
    int fd = -1;
    if (const std::string runtime = RuntimeLockPath(name); !runtime.empty()) fd = OpenLockFile(runtime);
    if (fd < 0) {
        if (const std::string cache = CacheLockPath(name); !cache.empty()) {
            MakeFolderOf(cache);
            fd = OpenLockFile(cache);
        }
    }
    if (fd < 0) return Result::Failed;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return Result::Acquired;
        }
        const int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            close(fd);
            return Result::Failed;
        }
        if (err == EWOULDBLOCK && Clock::now() >= deadline) {
            close(fd);
            return Result::Running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace lq
