// Files from elsewhere are read only when they are regular files, without waiting, and never past
// their bound.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/RegularFile.h"
#include "tests/support/TempDir.h"

namespace lq {
namespace {

// One kind of path: make creates it inside the temporary folder; an empty reason means it must
// open, otherwise it is both Open's Error() text and ReadRegularFile's reason.
struct KindCase {
    const char* what;
    std::function<std::string(const test::TempDir&)> make;  // returns the path to open
    const char* reason;                                      // "" when the file opens
};

// Lets gtest print a failing case by its description instead of the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.what; }

// A blocking open of a named pipe for reading waits for a writer, which is why the cases time how
// long opening takes.
std::string Fifo(const test::TempDir& dir) {
    const std::string path = dir.File("pipe");
    mkfifo(path.c_str(), 0644);
    return path;
}

std::string Link(const test::TempDir& dir, const char* target) {
    const std::string path = dir.File("link");
    std::filesystem::create_symlink(target, path);
    return path;
}

const KindCase kKinds[] = {
    {"a regular file", [](const test::TempDir& d) { return d.Write("f", "hello"); }, ""},
    {"an empty file", [](const test::TempDir& d) { return d.Write("f", ""); }, ""},
    {"a link to a regular file",
     [](const test::TempDir& d) {
         d.Write("target", "hello");
         // An absolute target, so the link resolves independently of the current directory.
         return Link(d, (d.Path() + "/target").c_str());
     },
     ""},
    {"nothing", [](const test::TempDir& d) { return d.File("none"); }, "No such file or directory"},
    {"a link to nothing", [](const test::TempDir& d) { return Link(d, "/no/such/file"); }, "No such file or directory"},
    {"a folder", [](const test::TempDir& d) { return d.Path(); }, "Is a directory"},
    {"a named pipe", Fifo, "Is a named pipe"},
    {"a link to a named pipe",
     [](const test::TempDir& d) {
         const std::string pipe = Fifo(d);
         return Link(d, pipe.c_str());
     },
     "Is a named pipe"},
    {"a link to /dev/zero", [](const test::TempDir& d) { return Link(d, "/dev/zero"); }, "Is a device"},
    {"/dev/null", [](const test::TempDir&) { return std::string("/dev/null"); }, "Is a device"},
    {"a socket",
     [](const test::TempDir& d) {
         const std::string path = d.File("sock");
         // Binding creates the socket file on disk, and it stays after the descriptor is closed.
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // strncpy copies at most one byte less than sun_path, so the value-initialised last byte
         // keeps the path terminated.
         std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
         bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         close(s);
         return path;
     },
     "Is a socket"},
};

class RegularFileKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(RegularFileKinds, OnlyRegularFilesOpenAndNothingWaits) {
    test::TempDir dir;
    const std::string path = GetParam().make(dir);
    const bool opens = std::string(GetParam().reason).empty();
    // Covers both Open and ReadRegularFile: a path that blocks would push the elapsed time past
    // one second.
    const auto start = std::chrono::steady_clock::now();
    RegularFile file;
    EXPECT_EQ(file.Open(path), opens);
    EXPECT_EQ(file.IsOpen(), opens);
    EXPECT_EQ(file.Error(), GetParam().reason);
    // A marker value showing that a successful read leaves the reason untouched.
    std::string reason = "unchanged";
    const std::optional<std::string> bytes = ReadRegularFile(path, 100, &reason);
    EXPECT_EQ(bytes.has_value(), opens);
    EXPECT_EQ(reason, opens ? "unchanged" : GetParam().reason);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_': "a link to /dev/zero" gives "a_link_to__dev_zero".
INSTANTIATE_TEST_SUITE_P(Table, RegularFileKinds, ::testing::ValuesIn(kKinds), [](const auto& info) {
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(RegularFile, APipeWithAWriterAndDataIsStillRefused) {
    test::TempDir dir;
    const std::string path = Fifo(dir);
    // Opening the writer with O_NONBLOCK fails with ENXIO while no reader exists, so a reader is
    // opened first.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // so that the writer need not wait
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // The pipe now holds readable bytes and is still refused, because the kind of file decides,
    // not whether data is available.
    ASSERT_EQ(write(writer, "data", 4), 4);
    std::string reason;
    EXPECT_FALSE(ReadRegularFile(path, 100, &reason));
    EXPECT_EQ(reason, "Is a named pipe");
    close(writer);
    close(reader);
}

TEST(RegularFile, ALargerFileIsRefusedOrReadUpToItsBound) {
    test::TempDir dir;
    const std::string big(200000, 'b');
    const std::string path = dir.Write("f", big);
    // Limits at zero, one, around 65536 and around the file's 200000 bytes, plus SIZE_MAX.
    for (size_t limit : {size_t{0}, size_t{1}, size_t{12004}, size_t{65536}, size_t{65537}, size_t{199999},
                         size_t{200000}, size_t{300000}, SIZE_MAX}) {
        SCOPED_TRACE(limit);
        // With the fourth argument true, the read stops at the limit and returns the prefix: 12004
        // gives the first 12004 bytes, while 300000 or SIZE_MAX give the whole file.
        const auto prefix = ReadRegularFile(path, limit, nullptr, true);
        ASSERT_TRUE(prefix);
        EXPECT_EQ(*prefix, big.substr(0, std::min(limit, big.size())));
        std::string reason;
        const auto whole = ReadRegularFile(path, limit, &reason);
        // Without it the file must fit entirely: 199999 is refused with "File too large (more than
        // 199999 bytes)", and 200000 is accepted.
        EXPECT_EQ(whole.has_value(), limit >= big.size());
        if (whole) EXPECT_EQ(*whole, big);
        else EXPECT_EQ(reason, "File too large (more than " + std::to_string(limit) + " bytes)");
        RegularFile file;
        EXPECT_EQ(file.Open(path, limit), limit >= big.size());
    }
    // A sparse file of 8 GiB is refused by its size, without a byte read.
    const std::string huge = dir.Write("huge", "");
    // 8 << 30 = 8589934592 bytes made by truncate, so the file is sparse and holds no data blocks.
    ASSERT_EQ(truncate(huge.c_str(), off_t{8} << 30), 0);
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    // 4 << 20 = 4194304, which appears in the message below.
    EXPECT_FALSE(ReadRegularFile(huge, size_t{4} << 20, &reason));
    EXPECT_EQ(reason, "File too large (more than 4194304 bytes)");
    // Reading a prefix of the sparse file gives zero bytes, and only ten of them.
    EXPECT_EQ(ReadRegularFile(huge, 10, nullptr, true), std::string(10, '\0'));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

TEST(RegularFile, AFileWhoseSizeSaysNothingIsReadOnlyUpToItsBound) {
    // The files of /proc are regular files of size 0 that hold text.
    std::string reason;
    // Because the reported size is 0, the bound can only be enforced while reading.
    const auto status = ReadRegularFile("/proc/self/status", 1 << 20, &reason);
    ASSERT_TRUE(status) << reason;
    EXPECT_NE(status->find("Name:"), std::string::npos);
    // The status text runs past ten bytes, so the read is refused during reading rather than by
    // the file's size.
    EXPECT_FALSE(ReadRegularFile("/proc/self/status", 10, &reason));
    EXPECT_EQ(reason, "File too large (more than 10 bytes)");
}

TEST(RegularFile, ReadsAtOffsetsAndHandsItsDescriptorOn) {
    test::TempDir dir;
    RegularFile file;
    ASSERT_TRUE(file.Open(dir.Write("f", "0123456789")));
    EXPECT_EQ(file.Size(), 10);
    char buf[8] = {};
    // ReadAt(offset, buffer, count) returns the number of bytes read.
    EXPECT_EQ(file.ReadAt(2, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
    EXPECT_EQ(file.ReadAt(8, buf, 8), 2);  // the end of the file
    EXPECT_EQ(std::string(buf, 2), "89");
    // At the end of the file it returns 0, and for a negative offset -1.
    EXPECT_EQ(file.ReadAt(10, buf, 8), 0);
    EXPECT_EQ(file.ReadAt(-1, buf, 8), -1);
    // The descriptor is left in blocking mode and marked close-on-exec.
    EXPECT_EQ(fcntl(file.Fd(), F_GETFL) & O_NONBLOCK, 0) << "the descriptor reads as any other";
    EXPECT_NE(fcntl(file.Fd(), F_GETFD) & FD_CLOEXEC, 0);

    // Moving transfers the descriptor and leaves the source closed.
    RegularFile moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());  // NOLINT(bugprone-use-after-move): a moved-from file is closed
    // Release hands the descriptor to the caller, who must close it, and leaves the RegularFile
    // closed.
    const int fd = moved.Release();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(pread(fd, buf, 1, 0), 1);
    close(fd);
}

}  // namespace
}  // namespace lq
