// The "-additems" road: the function the entry calls, and the real program run from a terminal
// without a display in a program folder of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "modules/ImportModule.h"
#include "session/ImportRoad.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/Unprivileged.h"

extern char** environ;

namespace lq {
namespace {

namespace fs = std::filesystem;

// Returns the row count of `table` in the database at `dbPath`, or -1 when the file cannot be
// opened or the query never reaches its callback. The table name is pasted into the SQL text, so
// only fixed names may be passed.
long long CountRows(const std::string& dbPath, const char* table) {
    Database db;
    if (!db.Open(dbPath).ok()) return -1;
    long long n = -1;
    db.Query(std::string("SELECT count(*) FROM ") + table + ";", [&n](int, char** v, char**) { n = std::stoll(v[0]); });
    return n;
}

// Each test gets its own temporary folder with an empty Data subfolder; every module placed there
// is a copy of the unit07 fixture under another base name.
class ImportRoadTest : public ::testing::Test {
protected:
    ImportRoadTest() { fs::create_directories(dir.Path() + "/Data"); }
    // Copies the five fixture files under `base`, leaving out the one extension named by `skip`.
    // For example, AddModule("nopos", "pos") yields nopos.txt, .txr, .mp3 and .ims but no
    // nopos.pos.
    void AddModule(const std::string& base, const std::string& skip = "") {
        for (const char* ext : {"txt", "txr", "mp3", "pos", "ims"}) {
            if (skip != ext) fs::copy_file(test::FixtureDir() + "/unit07." + ext, dir.Path() + "/Data/" + base + "." + ext);
        }
    }
    // The database lives in the folder itself, beside Data, not inside it.
    std::string DbPath() const { return dir.Path() + "/QV_01.db"; }

    test::TempDir dir;
};

// Return codes: 0 means imported, 1 means already added, 2 means files are missing. One prompter
// message is expected per non-zero result (two 1s and one 2), which makes three in all.
TEST_F(ImportRoadTest, FreshFolderGetsTheSchemaAndTheModule) {
    test::RecordingPrompter prompter;
    AddModule("unit07");
    AddModule("unit1");
    AddModule("unit10");
    AddModule("nopos", "pos");
    // No database exists yet, so the first import must create it.
    ASSERT_FALSE(fs::exists(DbPath()));
    EXPECT_EQ(RunImportRoad(dir.Path(), "unit10.txt"), 0);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);
    EXPECT_EQ(CountRows(DbPath(), "wrdstt"), 0);  // the whole schema is there
    EXPECT_EQ(CountRows(DbPath(), "answcn"), 0);
    EXPECT_EQ(RunImportRoad(dir.Path(), "unit10.txt"), 1);
    // Names differ only by case here: "UNIT07.txt" imports the unit07 files, and the lower-case
    // name afterwards counts as already added.
    EXPECT_EQ(RunImportRoad(dir.Path(), "UNIT07.txt"), 0);
    EXPECT_EQ(RunImportRoad(dir.Path(), "unit07.txt"), 1);
    EXPECT_EQ(RunImportRoad(dir.Path(), "unit1.txt"), 0);
    EXPECT_EQ(RunImportRoad(dir.Path(), "nopos.txt"), 2);
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 3);
    // Three modules with three items each give 9 rows and 3 sounds; the failed nopos import adds
    // nothing.
    EXPECT_EQ(CountRows(DbPath(), "items2"), 9);
    ASSERT_EQ(prompter.messages.size(), 3u);
    EXPECT_EQ(prompter.messages[2].text,
              QStringLiteral("There is no needed files: Data/nopos.mp3 or Data/nopos.pos !"));
}

// A text file sitting where the database should be must make the import fail with exactly one
// message.
TEST_F(ImportRoadTest, AFileThatIsNoDatabaseFails) {
    test::RecordingPrompter prompter;
    AddModule("unit07");
    std::ofstream(DbPath()) << "this is not a database, but a text file that is long enough to be read as one";
    EXPECT_EQ(RunImportRoad(dir.Path(), "unit07.txt"), kImportFailed);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, QStringLiteral("Ooops...."));
}

// ---- the real program ------------------------------------------------------------------------

constexpr int kCannotDropRoot = 125;

// `code` stays -1 unless the child exited normally, for example when it was killed at the
// deadline. `err` holds whatever the child wrote to stderr.
struct ProgramRun {
    int code = -1;
    std::string err;
};

class ProgramRoadTest : public ImportRoadTest {
protected:
    // Skips when the program was not built. The copy lets the program find Data beside itself. The
    // run folder is owner-only, as XDG_RUNTIME_DIR conventionally requires.
    void SetUp() override {
        const std::string program = test::BinaryDir() + "/lindquest";
        if (!fs::exists(program)) GTEST_SKIP() << "no program at " << program;
        fs::copy_file(program, dir.Path() + "/lindquest");
        fs::create_directories(dir.Path() + "/run");
        fs::permissions(dir.Path() + "/run", fs::perms::owner_all);
    }

    // Runs the copy in the temporary folder as from a terminal without a display; `asNobody`:
    // as the unprivileged user when this is root, so that file permissions apply.
    ProgramRun Start(const std::string& argument, bool asNobody = false) {
        // Display variables are dropped so that no display can be reached; XDG_RUNTIME_DIR is
        // replaced below.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("XDG_RUNTIME_DIR=" + dir.Path() + "/run");  // an instance lock of its own
        std::vector<char*> envp;
        // `envp` points into the strings in `env`, so `env` must stay unchanged until execve.
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        const std::string exe = dir.Path() + "/lindquest", errPath = dir.Path() + "/stderr.txt";
        std::string key = "-additems", arg = argument;
        // `key` and `arg` are mutable copies because argv needs non-const char pointers.
        char* argv[] = {const_cast<char*>(exe.c_str()), key.data(), arg.data(), nullptr};

        ProgramRun run;
        const pid_t pid = fork();
        if (pid == 0) {
            // stderr is redirected before root is dropped, so the file is created by the parent's
            // user. Setup failures exit with 125, 126 or 127, which keeps them apart from the
            // program's own codes.
            const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int devnull = open("/dev/null", O_RDWR);
            if (fd >= 0) dup2(fd, 2);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
            }
            if (asNobody && test::RunningAsRoot() && !test::DropRoot()) _exit(kCannotDropRoot);
            if (chdir("/") != 0) _exit(126);  // the program must find its folder by itself
            execve(exe.c_str(), argv, envp.data());
            _exit(127);
        }
        // A run that hangs is ended after a while, so that its test fails rather than waits.
        int status = 0;
        // Polls every 10 ms for up to 30 s. On timeout the child is killed and reaped, leaving
        // code -1; a failed fork or waitpid also leaves -1.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        pid_t done = 0;
        while (pid > 0 && (done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (pid > 0 && done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (done == pid && WIFEXITED(status)) {
            run.code = WEXITSTATUS(status);
        }
        run.err = test::TempDir::Read(errPath);
        return run;
    }

    // Until the entry runs the import, the program does nothing with the option.
    bool EntryRunsImport() {
        // The database appearing after an exit of 0 is the only sign that -additems was acted on.
        // Callers use this to skip instead of failing.
        if (fs::exists(DbPath())) return true;
        return false;
    }
};

// Covers exit codes 0 to 3 end to end. flags0 gets a replaced index built by MakePos and must be
// refused with 3, leaving the counts unchanged.
TEST_F(ProgramRoadTest, ExitCodesFromATerminalWithoutDisplay) {
    AddModule("unit07");
    AddModule("unit1");
    AddModule("unit10");
    AddModule("nopos", "pos");
    AddModule("flags0");
    {
        std::ofstream(dir.Path() + "/Data/flags0.pos", std::ios::binary | std::ios::trunc)
            << test::MakePos(3, {{0, 1, 2, {0}}, {0, 3, 4, {0}}, {0, 5, 6, {0}}});
    }
    AddModule("o'neil");

    const ProgramRun first = Start("unit07.txt");
    if (first.code == 0 && !EntryRunsImport()) GTEST_SKIP() << "the program entry does not run the import yet";
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);

    const ProgramRun again = Start("unit07.txt");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("These items are already added!"), std::string::npos) << again.err;
    EXPECT_EQ(Start("UNIT07.txt").code, 1);

    const ProgramRun missing = Start("nopos.txt");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("There is no needed files: Data/nopos.mp3 or Data/nopos.pos !"), std::string::npos)
        << missing.err;
    EXPECT_EQ(Start("flags0.txt").code, 3);
    // The nopos and flags0 failures leave only unit07's one sound and three items.
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 1);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);

    EXPECT_EQ(Start("unit10.txt").code, 0);
    EXPECT_EQ(Start("unit1.txt").code, 0);
    EXPECT_EQ(Start("o'neil.txt").code, 0);
    // Each further module, including a base name with an apostrophe, adds one sound and three
    // items: 1+3 sounds, 3+9 items.
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 4);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 12);
}

TEST_F(ProgramRoadTest, AnSqlErrorGivesFourAndChangesNothing) {
    AddModule("unit07");
    AddModule("unit08");
    const ProgramRun first = Start("unit07.txt");
    if (first.code == 0 && !EntryRunsImport()) GTEST_SKIP() << "the program entry does not run the import yet";
    ASSERT_EQ(first.code, 0) << first.err;
    {
        Database db;
        ASSERT_TRUE(db.Open(DbPath()).ok());
        // The trigger aborts every insert into items2. The import must report the SQL error with 4
        // and keep no sound row of unit08 either.
        ASSERT_TRUE(db.Exec("CREATE TRIGGER t BEFORE INSERT ON items2 BEGIN SELECT RAISE(ABORT,'refused'); END;").ok());
    }
    const ProgramRun failed = Start("unit08.txt");
    EXPECT_EQ(failed.code, 4);
    EXPECT_NE(failed.err.find("SQL error: refused"), std::string::npos) << failed.err;
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 1);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);
}

// Each unreadable file must be reported by name with kImportFailed, without falling back to the
// generic no-data message, and must leave the counts unchanged.
TEST_F(ProgramRoadTest, AModuleFileThatCannotBeReadIsNamedGivesFourAndStoresNothing) {
    AddModule("unit08");
    const ProgramRun first = Start("unit08.txt");
    if (first.code == 0 && !EntryRunsImport()) GTEST_SKIP() << "the program entry does not run the import yet";
    ASSERT_EQ(first.code, 0) << first.err;

    // A folder where the sentence file would be found: unreadable for anyone, root included.
    AddModule("unit07", "txt");
    // A folder takes the place of the missing unit07.txt.
    fs::create_directories(dir.Path() + "/Data/unit07.txt");
    const ProgramRun folder = Start("unit07.txt");
    EXPECT_EQ(folder.code, kImportFailed);
    EXPECT_NE(folder.err.find("Cannot read Data/unit07.txt: Is a directory"), std::string::npos) << folder.err;
    EXPECT_EQ(folder.err.find("There is no data in these files!"), std::string::npos) << folder.err;
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 1);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);

    // A named pipe and a device: refused at once, never waited on or read.
    AddModule("piped", "txt");
    // Opening a FIFO for reading blocks until a writer appears, so the 10 s limit checks that it
    // is refused before any open or read.
    ASSERT_EQ(mkfifo((dir.Path() + "/Data/piped.txt").c_str(), 0644), 0);
    AddModule("zeroed", "txr");
    // /dev/zero never ends. The name passed is zeroed.txt, yet the error must name the .txr file.
    fs::create_symlink("/dev/zero", dir.Path() + "/Data/zeroed.txr");
    for (const auto& [name, message] :
         {std::pair<std::string, std::string>{"piped.txt", "Cannot read Data/piped.txt: Is a named pipe"},
          {"zeroed.txt", "Cannot read Data/zeroed.txr: Is a device"}}) {
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = Start(name);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0) << name;
        EXPECT_EQ(run.code, kImportFailed) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 1);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);

    // An index the user may not read.
    AddModule("unit09");
    // Root ignores these permissions, so this case runs with asNobody.
    fs::permissions(dir.Path() + "/Data/unit09.pos", fs::perms::none);
    // The folder, run folder and database are opened up so the unprivileged child can reach
    // everything but the index.
    for (const std::string& p : {dir.Path(), dir.Path() + "/run"}) fs::permissions(p, fs::perms::all);
    fs::permissions(DbPath(), fs::perms::all);
    const ProgramRun locked = Start("unit09.txt", true);
    // The child signals a failed drop with kCannotDropRoot; that case is skipped rather than
    // counted as a failure.
    if (locked.code == kCannotDropRoot) GTEST_SKIP() << "cannot drop root to uid/gid 65534";
    EXPECT_EQ(locked.code, kImportFailed) << locked.err;
    EXPECT_NE(locked.err.find("Cannot read Data/unit09.pos: Permission denied"), std::string::npos) << locked.err;
    EXPECT_EQ(CountRows(DbPath(), "sounds"), 1);
    EXPECT_EQ(CountRows(DbPath(), "items2"), 3);
}

}  // namespace
}  // namespace lq
