// The single-instance lock across processes. The test binary starts copies of itself that hold
// the lock ("--lock-holder <name> <mode>") and sleep ("--sleeper"); see main() at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

// The environment is passed to posix_spawn so that children see the folder variables that SetUp
// changed.
extern char** environ;

namespace lq {
namespace {

// These words are what the holder process prints and what the tests compare its lines against. "?"
// covers a value outside the three cases.
const char* ResultWord(InstanceLock::Result r) {
    switch (r) {
        case InstanceLock::Result::Acquired: return "acquired";
        case InstanceLock::Result::Running: return "running";
        case InstanceLock::Result::Failed: return "failed";
    }
    return "?";
}

// Starts `args` with stdin and stdout connected to pipes (or /dev/null); -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, int* toChild, int* fromChild) {
    // in carries the parent's writes to the child's stdin, and out carries the child's stdout
    // back. -1 marks an end that was not made.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the child. Only the dup2 copies on fds 0 and 1 survive
    // exec, because dup2 does not copy the flag.
    if (toChild && pipe2(in, O_CLOEXEC) != 0) return -1;
    if (fromChild && pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (toChild) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (fromChild) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // posix_spawn takes non-const char*, so the strings are copied to get writable buffers that
    // last until the call returns.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] must be a path, because posix_spawn does not search PATH.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends. When the parent closes its write end, the child's fgets
    // sees end of input. When the child exits, reads on the other pipe return 0.
    if (toChild) {
        close(in[0]);
        *toChild = in[1];
    }
    if (fromChild) {
        close(out[1]);
        *fromChild = out[0];
    }
    // The pipe ends are handed back even when spawning failed, so the caller can still close them.
    return rc == 0 ? pid : -1;
}

// Holder side: takes the lock, reports, then does what its mode says.
int RunHolder(const std::string& name, const std::string& mode) {
    InstanceLock lock;
    // Waits up to 100 ms for the lock and then reports the result, whichever it is.
    const InstanceLock::Result r = lock.Acquire(name, 100);
    // stdout is a pipe here, so it is fully buffered. Without the flush, the parent's ReadLine
    // would wait until its timeout.
    std::printf("%s\n", ResultWord(r));
    std::fflush(stdout);
    if (mode == "child-then-exit" || mode == "child-then-release") {
        // The sleeper is started while the lock is still held, so it would inherit the lock if the
        // lock's descriptor were passed to children.
        const pid_t child = Spawn({ExecutablePath(), "--sleeper"}, nullptr, nullptr);
        // In this mode the lock is dropped after the child exists, and the child must not keep it
        // alive.
        if (mode == "child-then-release") lock.Release();
        std::printf("child %d\n", static_cast<int>(child));
        std::fflush(stdout);
        // Ends without releasing: only the kernel's clean-up of this process frees the lock.
        if (mode == "child-then-exit") _exit(0);
    }
    // Holds the lock until the parent closes the pipe. Each line starting with "release" drops the
    // lock and answers "released".
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "release", 7) == 0) {
            lock.Release();
            std::printf("released\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

// Owns one holder process and its two pipe ends. The destructor closes both ends, then kills and
// reaps any process not already reaped, so a failing test leaves no process behind.
class Holder {
public:
    Holder(const std::string& name, const std::string& mode) {
        pid_ = Spawn({ExecutablePath(), "--lock-holder", name, mode}, &in_, &out_);
    }
    ~Holder() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Started() const { return pid_ > 0; }

    // Reads one byte at a time so nothing after the newline is consumed. The timeout applies to
    // each byte. It returns "(nothing)" only on a timeout or poll error before any byte; at end of
    // input it returns what it has, possibly empty.
    std::string ReadLine(int timeoutMs = 10000) {
        std::string line;
        pollfd p{out_, POLLIN, 0};
        while (poll(&p, 1, timeoutMs) > 0) {
            char c;
            if (read(out_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
        return line.empty() ? "(nothing)" : line;
    }

    // The ASSERT stops the calling test if the holder no longer reads, for example after it has
    // died.
    void Send(const std::string& line) {
        const std::string l = line + "\n";
        ASSERT_EQ(write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }

    // SIGKILL runs no code in the holder, so only the kernel's clean-up of the process can free
    // the lock.
    void KillHard() {
        kill(pid_, SIGKILL);
        Reap();
    }

    // Clears pid_ so the destructor does not signal or wait on a pid that may already belong to
    // another process.
    int Reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

class InstanceLockTest : public ::testing::Test {
protected:
    // The four values are saved first so that TearDown can restore them exactly.
    void SetUp() override {
        for (const char* n : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME", "XDG_CACHE_HOME"}) {
            const char* v = std::getenv(n);
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
        // Our own folders: the lock never meets a real running copy or another test run.
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        setenv("TMPDIR", temp_.Path().c_str(), 1);
        setenv("HOME", home_.Path().c_str(), 1);
        // With XDG_CACHE_HOME unset, the cache folder comes from HOME, which the tests expect
        // under home_/.cache.
        unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        for (const auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }

    static double MsSince(std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    // This name must agree with the literal file names in CacheLock and in the tests' expected
    // paths.
    const std::string name_ = "Lindquest_070917";
    std::string CacheLock() const { return home_.Path() + "/.cache/lindquest/Lindquest_070917.lock"; }

    test::TempDir runtime_, temp_, home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    // Descriptor of the root-only foreign file. It stays open while its case runs so that its
    // flock is held, and it is closed at the end of each case.
    int heldForeign_ = -1;
};

// Acquire on a lock this object already holds returns Acquired again. Release twice is allowed. A
// wait of 0 works when the lock is free.
TEST_F(InstanceLockTest, TheLockFileLivesInTheRuntimeFolder) {
    EXPECT_EQ(InstanceLock::LockPath(name_), runtime_.Path() + "/Lindquest_070917.lock");
    InstanceLock lock;
    EXPECT_FALSE(lock.Held());
    ASSERT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired);
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(std::filesystem::exists(runtime_.Path() + "/Lindquest_070917.lock"));
    EXPECT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired) << "taking it again is harmless";
    lock.Release();
    EXPECT_FALSE(lock.Held());
    lock.Release();
    EXPECT_EQ(lock.Acquire(name_, 0), InstanceLock::Result::Acquired);
}

// An unset or an empty XDG_RUNTIME_DIR both lead to the cache folder. That folder is made with
// mode 0700, and nothing is put in TMPDIR. A trailing slash in XDG_CACHE_HOME is not doubled.
TEST_F(InstanceLockTest, WithoutARuntimeFolderTheUsersCacheFolder) {
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::LockPath(name_), CacheLock());
    setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(InstanceLock::LockPath(name_), CacheLock());
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired);
    EXPECT_TRUE(std::filesystem::exists(CacheLock()));
    struct stat st;
    ASSERT_EQ(stat((home_.Path() + "/.cache/lindquest").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the lock's folder is the user's alone";
    EXPECT_TRUE(std::filesystem::is_empty(temp_.Path())) << "nothing in the shared temporary folder";

    setenv("XDG_CACHE_HOME", (temp_.Path() + "/cache/").c_str(), 1);
    EXPECT_EQ(InstanceLock::LockPath(name_), temp_.Path() + "/cache/lindquest/Lindquest_070917.lock");
}

// A runtime folder that doesn't exist falls back to the cache folder rather than failing.
TEST_F(InstanceLockTest, AnUnusableRuntimeFolderFallsBackToTheCacheFolder) {
    setenv("XDG_RUNTIME_DIR", (runtime_.Path() + "/missing").c_str(), 1);
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired);
    EXPECT_TRUE(std::filesystem::exists(CacheLock()));
}

// Another local user may make a file of the old shared name in /tmp and hold a lock on it: the
// learner's program must not take that for a running copy of its own.
TEST_F(InstanceLockTest, ALockHeldInTheSharedTemporaryFolderIsNotOurs) {
    // Without a runtime folder the cache folder is used, so a held lock on a file with the
    // uid-suffixed name in TMPDIR must not give Running.
    unsetenv("XDG_RUNTIME_DIR");
    const std::string shared = temp_.Path() + "/Lindquest_070917-" + std::to_string(getuid()) + ".lock";
    const int foreign = open(shared.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    ASSERT_GE(foreign, 0);
    ASSERT_EQ(flock(foreign, LOCK_EX | LOCK_NB), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired);
    EXPECT_TRUE(std::filesystem::exists(CacheLock()));
    close(foreign);
}

// A file at the runtime folder's lock path that is not a regular file of this user is passed by
// for the cache folder, whatever lock it carries. Another user's file needs root to make.
TEST_F(InstanceLockTest, ALockFileNotOurOwnIsRefused) {
    const std::string path = runtime_.Path() + "/Lindquest_070917.lock";
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const std::vector<Case> cases = {
        {"a named pipe", [&] { return mkfifo(path.c_str(), 0600) == 0; }},
        {"a folder", [&] { return mkdir(path.c_str(), 0700) == 0; }},
        {"another user's file, locked",
         [&] {
             // Giving the file to uid 65534 needs root. Without root the case reports itself as
             // skipped.
             if (geteuid() != 0) return false;
             const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
             const bool made = fd >= 0 && fchown(fd, 65534, 65534) == 0 && fchmod(fd, 0666) == 0 &&
                               flock(fd, LOCK_EX | LOCK_NB) == 0;
             if (fd >= 0) heldForeign_ = fd;
             return made;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both places are cleared, so each case starts with only its own obstacle.
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(home_.Path() + "/.cache");
        if (!c.make()) {
            std::printf("(%s: cannot be made here, not checked)\n", c.what);
            continue;
        }
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired);
        EXPECT_TRUE(std::filesystem::exists(CacheLock()));
        InstanceLock second;
        // A second object with no wait sees Running, which shows that both objects use the cache
        // folder's lock.
        EXPECT_EQ(second.Acquire(name_, 0), InstanceLock::Result::Running) << "the cache folder's lock is the one";
        if (heldForeign_ >= 0) close(heldForeign_);
        heldForeign_ = -1;
    }
}

// HOME names a regular file, so no cache folder can be made under it, and the runtime folder is
// missing. The result is Failed, and no lock is held.
TEST_F(InstanceLockTest, NoUsableFolderIsAFailureAndCallersRun) {
    setenv("XDG_RUNTIME_DIR", (runtime_.Path() + "/missing").c_str(), 1);
    setenv("HOME", temp_.Write("not-a-folder", "").c_str(), 1);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name_), InstanceLock::Result::Failed);
    EXPECT_FALSE(lock.Held());
}

TEST_F(InstanceLockTest, ASecondLockInTheSameProcessWaitsAndGivesUp) {
    InstanceLock first, second;
    ASSERT_EQ(first.Acquire(name_), InstanceLock::Result::Acquired);
    EXPECT_EQ(second.Acquire(name_, 0), InstanceLock::Result::Running);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(name_, 50), InstanceLock::Result::Running);
    // 49 rather than 50 allows for clock rounding.
    EXPECT_GE(MsSince(t0), 49.0);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.Acquire(name_, 0), InstanceLock::Result::Acquired);
}

// The holder takes the lock first. Acquire must give up after its full 100 ms wait, but well
// within a second.
TEST_F(InstanceLockTest, AnotherProcessHoldingItMeansRunningAfterAbout100Ms) {
    Holder holder(name_, "hold");
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "acquired");

    InstanceLock lock;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.Acquire(name_, 100), InstanceLock::Result::Running);
    const double waited = MsSince(t0);
    EXPECT_GE(waited, 99.0);
    EXPECT_LT(waited, 1000.0);

    holder.Send("release");
    ASSERT_EQ(holder.ReadLine(), "released");
    EXPECT_EQ(lock.Acquire(name_, 100), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, WhileWeHoldItAnotherProcessIsRefused) {
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(name_), InstanceLock::Result::Acquired);
    Holder holder(name_, "hold");
    ASSERT_TRUE(holder.Started());
    EXPECT_EQ(holder.ReadLine(), "running");
}

// The lock must come free through the kernel's clean-up alone, since the holder never released it.
TEST_F(InstanceLockTest, AKilledHolderLeavesTheLockFree) {
    Holder holder(name_, "hold");
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "acquired");
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(name_, 0), InstanceLock::Result::Running);
    holder.KillHard();
    EXPECT_EQ(lock.Acquire(name_, 100), InstanceLock::Result::Acquired);
}

class ChildOfHolder : public InstanceLockTest, public ::testing::WithParamInterface<const char*> {};

// A program the holder started (a dictionary, the restarted copy) must not keep the lock.
TEST_P(ChildOfHolder, DoesNotKeepTheLock) {
    Holder holder(name_, GetParam());
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "acquired");
    // The holder's second line is "child " followed by the sleeper's pid.
    const std::string childLine = holder.ReadLine();
    ASSERT_EQ(childLine.rfind("child ", 0), 0u) << childLine;
    // The pid starts after the 6 characters of "child ".
    const pid_t child = static_cast<pid_t>(std::atoi(childLine.c_str() + 6));
    ASSERT_GT(child, 0);
    // In the exit mode the holder is reaped first, so it is certainly gone before the lock is
    // tried.
    if (std::string(GetParam()) == "child-then-exit") holder.Reap();

    // Signal 0 only checks that the sleeper still exists. A successful Acquire while it lives
    // shows that the sleeper does not keep the lock.
    ASSERT_EQ(kill(child, 0), 0) << "the child still runs";
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name_, 100), InstanceLock::Result::Acquired);
    kill(child, SIGKILL);
}

// The third argument turns each mode into a readable test name.
INSTANTIATE_TEST_SUITE_P(Modes, ChildOfHolder, ::testing::Values("child-then-exit", "child-then-release"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "child-then-exit" ? std::string("HolderExits")
                                                                                 : std::string("HolderReleases");
                         });

}  // namespace
}  // namespace lq

int main(int argc, char** argv) {
    // The child roles are chosen before gtest reads the arguments, so a holder or sleeper never
    // runs the tests.
    if (argc >= 4 && std::strcmp(argv[1], "--lock-holder") == 0) return lq::RunHolder(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "--sleeper") == 0) {
        // The sleeper only has to outlive the check. The test kills it after acquiring.
        sleep(30);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
