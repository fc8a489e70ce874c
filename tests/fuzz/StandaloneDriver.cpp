// Runs a fuzz target's LLVMFuzzerTestOneInput over inputs kept on disk, without libFuzzer: every
// file named on the command line and every file under the folders named there, in the order of
// their paths (arguments starting with "-", libFuzzer's options, are left alone). Each input is
// handed over in a buffer of its own of exactly its size, so that the sanitizers catch a read
// past its end; its path is printed first, so a crash names it. The exit status is 0 once every
// input ran, 1 when a path cannot be read or there is nothing to run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool CollectInputs(const char* arg, std::vector<std::filesystem::path>& inputs) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(arg);
    if (fs::is_directory(path, error)) {
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error)) inputs.push_back(it->path());
        return !error;
    }
    if (!fs::is_regular_file(path, error)) return false;
    inputs.push_back(path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        if (!CollectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "%s: not a readable file or folder\n", argv[i]);
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <file or folder>...: no inputs to run\n", argv[0]);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const std::filesystem::path& path : inputs) {
        std::printf("Running %s\n", path.c_str());
        std::fflush(stdout);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes;
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
            return 1;
        }
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs ran\n", inputs.size());
    return 0;
}
