#pragma once
// What the fuzz targets share: the check that stops a run with the broken rule, one input file
// under $TMPDIR for the readers that take a path, and the split of one input into the several
// files a format has.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace lq::fuzz {

// Stops the run (libFuzzer keeps the input) when `condition` does not hold.
inline void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A temporary folder under $TMPDIR (else /tmp) made once for the whole run and removed at exit
// with the files the target wrote into it by WriteFile. (Both live until the very end: the
// removal runs among the exit handlers.)
inline const std::string& WorkDir() {
    static const std::string* dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* d = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/lq-fuzz-XXXXXX");
        Require(::mkdtemp(d->data()) != nullptr, "cannot make the work folder");
        return d;
    }();
    return *dir;
}

inline std::vector<std::string>& WrittenFiles() {
    static auto* files = new std::vector<std::string>;
    return *files;
}

// Writes `bytes` to WorkDir()/name (a folder of WorkDir() must exist); returns the path.
inline std::string WriteFile(const std::string& name, std::string_view bytes) {
    static const bool cleanUp = std::atexit([] {
        for (auto it = WrittenFiles().rbegin(); it != WrittenFiles().rend(); ++it) ::remove(it->c_str());
        ::rmdir(WorkDir().c_str());
    }) == 0;
    (void)cleanUp;
    const std::string path = WorkDir() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0, "cannot write an input file");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Require(n > 0, "cannot write an input file");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bool known = false;
    for (const std::string& f : WrittenFiles()) known = known || f == path;
    if (!known) WrittenFiles().push_back(path);
    return path;
}

// A folder under WorkDir(), removed at exit after the files in it.
inline std::string MakeDir(const std::string& name) {
    const std::string path = WorkDir() + "/" + name;
    Require(::mkdir(path.c_str(), 0700) == 0, "cannot make a folder");
    WrittenFiles().insert(WrittenFiles().begin(), path);  // removed last
    return path;
}

// The separator between the files of one input: a line of its own that no text file of a test
// holds and that a fuzzer finds from the seeds and the dictionary.
inline constexpr std::string_view kFileSeparator = "\n=====\n";

// `count` files from one input, split at the separator; missing ones are empty and the last one
// takes the rest.
inline std::vector<std::string_view> SplitFiles(std::string_view input, size_t count) {
    std::vector<std::string_view> files;
    while (files.size() + 1 < count) {
        const size_t at = input.find(kFileSeparator);
        if (at == std::string_view::npos) break;
        files.push_back(input.substr(0, at));
        input.remove_prefix(at + kFileSeparator.size());
    }
    files.push_back(input);
    files.resize(count);
    return files;
}

}  // namespace lq::fuzz
