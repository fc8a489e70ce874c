// A module whose files are not what they should be: a named pipe, a link to /dev/zero, a folder
// or an oversized file in place of each of its five files, through every road that reads a
// module's files: "-additems", the chooser's listing and import, and the start-up's first sound
// and pictures. Each road ends quickly, a refused file is named, nothing waits on a pipe and
// nothing half-imported is stored.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "modules/ImportModule.h"
#include "modules/ModuleFiles.h"
#include "modules/ModuleFolder.h"
#include "modules/ModuleManager.h"
#include "session/ImportRoad.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/RecordingPrompter.h"

namespace lq {
namespace {

using test::HostileKind;

struct HostileCase {
    const char* ext;
    HostileKind kind;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.ext << " as " << test::HostileKindName(c.kind); }

// Far past what is read of each file: the text bound, the index's two tables, the 4 GiB that the
// sound reader's 32-bit frame offsets reach, the pictures' table and 500 pictures of 128 KiB.
uint64_t OversizeOf(const std::string& ext) {
    if (ext == "txt" || ext == "txr") return kMaxModuleTextBytes + 1;
    if (ext == "mp3") return (uint64_t{1} << 32) + 1;
    return uint64_t{1} << 30;
}

// What the import of module `base` gives: its result and the one message (none on success).
struct Outcome {
    int code;
    std::string message;
};
Outcome Expected(const HostileCase& c, const std::string& base) {
    const std::string ext = c.ext;
    const bool oversized = c.kind == HostileKind::Oversized;
    // The index and the sound must be regular files to count as there; an oversized index is read
    // up to its tables' end, and the import does not read the sound or the pictures.
    if (ext == "mp3" || ext == "pos") {
        if (oversized) return {kImportDone, ""};
        return {kImportFilesMissing, "There is no needed files: Data/" + base + ".mp3 or Data/" + base + ".pos !"};
    }
    if (ext == "ims") return {kImportDone, ""};
    const char* reason = c.kind == HostileKind::NamedPipe       ? "Is a named pipe"
                         : c.kind == HostileKind::LinkToDevZero ? "Is a device"
                         : c.kind == HostileKind::Folder        ? "Is a directory"
                                                                : "File too large (more than 4194304 bytes)";
    return {kImportFailed, "Cannot read Data/" + base + "." + ext + ": " + reason};
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each road must end within this, whatever the file (a sanitizer build included).
constexpr double kQuick = 5.0;

class HostileFilesTest : public ::testing::TestWithParam<HostileCase> {
protected:
    // Module `base` with the case's file made hostile; the pipes of the folder are watched.
    void Prepare(const std::string& base) {
        folder.AddFixtureModule(base);
        const std::string name = base + "." + GetParam().ext;
        test::MakeHostile(folder, name, GetParam().kind, OversizeOf(GetParam().ext));
        if (GetParam().kind == HostileKind::NamedPipe) pipes.push_back(folder.DataFile(name));
    }
    void ExpectMessage(const Outcome& expected, size_t before) {
        if (expected.message.empty()) {
            EXPECT_EQ(prompter.messages.size(), before);
            return;
        }
        ASSERT_EQ(prompter.messages.size(), before + 1);
        EXPECT_EQ(prompter.messages.back().text.toStdString(), expected.message);
        EXPECT_EQ(prompter.messages.back().caption, QStringLiteral("Ooops...."));
    }

    test::ProgramFolder folder;
    test::RecordingPrompter prompter;
    std::vector<std::string> pipes;
};

TEST_P(HostileFilesTest, AddItemsEndsQuicklyNamingTheFile) {
    Prepare("road");
    const Outcome expected = Expected(GetParam(), "road");
    test::PipeWatch watch(pipes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunImportRoad(folder.Dir(), "road.txt"), expected.code);
    EXPECT_LT(SecondsSince(start), kQuick);
    EXPECT_EQ(watch.Opened(), 0) << "a named pipe was opened";
    ExpectMessage(expected, 0);
    EXPECT_EQ(folder.Count("sounds"), expected.code == kImportDone ? 1 : 0);
    EXPECT_EQ(folder.Count("items2"), expected.code == kImportDone ? 3 : 0);
}

TEST_P(HostileFilesTest, TheChooserListsOnlyWhatCanBeReadAndItsImportEndsQuickly) {
    Prepare("chosen");
    const Outcome expected = Expected(GetParam(), "chosen");
    test::PipeWatch watch(pipes);
    // A sentence file or a sound or index file that is no regular file: not offered.
    const std::string ext = GetParam().ext;
    const bool listed = GetParam().kind == HostileKind::Oversized || ext == "txr" || ext == "ims";
    const auto start = std::chrono::steady_clock::now();
    const ModuleListing listing = ListModules(folder.Dir() + "/Data", folder.Db(), false);
    EXPECT_EQ(listing.lines, listed ? std::vector<std::string>{"chosen.txt"} : std::vector<std::string>{});

    // The name as it was chosen, also when the file changed since the listing.
    const test::AppFixture context(&folder.Db(), folder.Dir());
    int restarts = 0;
    ModuleManagerServices services;
    services.chooseModule = [] { return std::optional<std::string>("chosen.txt"); };
    services.restart = [&restarts] { ++restarts; };
    services.prompter = &prompter;
    ModuleManager manager(context.ctx, std::move(services));
    manager.Add();
    EXPECT_LT(SecondsSince(start), kQuick);
    EXPECT_EQ(watch.Opened(), 0) << "a named pipe was opened";
    ExpectMessage(expected, 0);
    EXPECT_EQ(restarts, expected.code == kImportDone ? 1 : 0);
    EXPECT_EQ(context.state.ItemCount, expected.code == kImportDone ? 3 : 0);
}

TEST_P(HostileFilesTest, StartUpGetsItsFirstSoundAndPicturesQuickly) {
    folder.AddFixtureModule("learnt");
    ASSERT_EQ(RunImportRoad(folder.Dir(), "learnt.txt"), kImportDone);
    const test::FirstSentence good = test::PlayFirstSentence(folder);
    ASSERT_GT(good.waveBytes, 0u);
    ASSERT_GT(good.pictures, 0);

    // The module's file changes after the import: the start-up reads only the sound and the
    // pictures, and a file it cannot read leaves that part empty.
    test::MakeHostile(folder, std::string("learnt.") + GetParam().ext, GetParam().kind, OversizeOf(GetParam().ext));
    if (GetParam().kind == HostileKind::NamedPipe) pipes.push_back(folder.DataFile(std::string("learnt.") + GetParam().ext));
    test::PipeWatch watch(pipes);
    const std::string ext = GetParam().ext;
    const bool soundLost = ext == "mp3";
    const bool picturesLost = ext == "ims" && GetParam().kind != HostileKind::Oversized;
    const auto start = std::chrono::steady_clock::now();
    const test::FirstSentence played = test::PlayFirstSentence(folder);
    EXPECT_LT(SecondsSince(start), kQuick);
    EXPECT_EQ(watch.Opened(), 0) << "a named pipe was opened";
    EXPECT_EQ(played.waveBytes, soundLost ? 0u : good.waveBytes);
    EXPECT_EQ(played.pictures, picturesLost ? 0 : good.pictures);
    EXPECT_TRUE(prompter.messages.empty());
}

std::vector<HostileCase> AllCases() {
    std::vector<HostileCase> cases;
    for (const char* ext : {"txt", "txr", "pos", "mp3", "ims"})
        for (HostileKind kind : {HostileKind::NamedPipe, HostileKind::LinkToDevZero, HostileKind::Folder,
                                 HostileKind::Oversized})
            cases.push_back({ext, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileFilesTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    std::string name = std::string(info.param.ext) + "_" + test::HostileKindName(info.param.kind);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
}  // namespace lq
