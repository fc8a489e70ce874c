// Fuzz target of the older version's data files and their import: one input holds
// SoundsList.txt, Items.txt, ItemsInd.dat, ItemsImsInd.dat, WordsStat.dat and AnswPnt.dat in that
// order, split at FuzzSupport's separator line; they are written to a program folder (whose Data/
// holds the sounds "a.mp3" and "b.mp3"), read as the Setting page's import reads them, and
// imported into a new database in memory, twice. Checked: only whole records are taken, no more
// than a count field says; picture counts stay within 0..5; a word holds no NUL and at most 32
// bytes; the import succeeds, its counts are the rows it stored, every module stored is a sound
// of Data/, no more sentences than index records, every date stored reads back as a date, and the
// second import of the same files adds nothing.
#include <QLoggingCategory>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Database.h"
#include "core/Progress.h"
#include "modules/ModuleFiles.h"
#include "modules/OldData.h"
#include "modules/OldDataImport.h"
#include "platform/CNumbers.h"
#include "platform/DateTime.h"
#include "tests/fuzz/FuzzSupport.h"

using lq::fuzz::Require;

namespace {

int32_t Count(std::string_view bytes) {
    if (bytes.size() < 4) return 0;
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(k)]);
    return static_cast<int32_t>(v);
}

size_t CountedRecords(std::string_view bytes, size_t size) {
    const int32_t n = Count(bytes);
    return bytes.size() < 4 || n <= 0 ? 0 : std::min(static_cast<size_t>(n), (bytes.size() - 4) / size);
}

std::vector<std::string> Column(const lq::Database& db, const char* sql) {
    std::vector<std::string> values;
    Require(db.Query(sql, [&](int n, char** v, char**) { values.emplace_back(n > 0 && v[0] ? v[0] : ""); }).ok(),
            "a query of the imported rows failed");
    return values;
}

long long Number(const lq::Database& db, const char* sql) {
    const std::vector<std::string> v = Column(db, sql);
    return v.empty() ? -1 : lq::CAtoll(v[0]);
}

const std::string& ProgramDir() {
    static const std::string dir = [] {
        lq::fuzz::MakeDir("Data");
        lq::fuzz::WriteFile("Data/a.mp3", "sound");
        lq::fuzz::WriteFile("Data/b.mp3", "sound");
        return lq::fuzz::WorkDir();
    }();
    return dir;
}

void CheckDates(const lq::Database& db, const char* sql, const char* what) {
    for (const std::string& text : Column(db, sql)) {
        lq::DateTime value = 0;
        Require(lq::ParseDateText(text, value), what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("lq.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> parts = lq::fuzz::SplitFiles(lq::fuzz::Bytes(data, size), 6);
    const std::string& dir = ProgramDir();
    const char* names[] = {lq::kOldSoundsList, lq::kOldItems,     lq::kOldItemsIndex,
                           lq::kOldItemsImages, lq::kOldWordsStat, lq::kOldAnswerPoints};
    for (size_t i = 0; i < 6; ++i) lq::fuzz::WriteFile(names[i], parts[i]);

    const lq::OldDataFiles files = lq::ReadOldData(dir);
    Require(files.status == lq::OldDataFiles::Status::Ok, "the files written were not read");
    Require(files.modules == lq::SplitLinesAsRead(parts[0]) && files.items == lq::SplitLinesAsRead(parts[1]),
            "the text files read otherwise");
    Require(files.index.size() == parts[2].size() / lq::kOldIndexRecordSize, "index records other than the whole ones");
    Require(files.images.size() == parts[3].size() / lq::kOldImagesRecordSize, "picture records other than the whole ones");
    for (const lq::OldImagesRecord& r : files.images) Require(r.count >= 0 && r.count <= 5, "a picture count outside 0..5");
    Require(files.words.size() == CountedRecords(parts[4], lq::kOldWordRecordSize), "words other than counted and whole");
    for (const lq::OldWordRecord& w : files.words)
        Require(w.word.size() <= lq::kOldWordBytes && w.word.find('\0') == std::string::npos, "a word beyond its field");
    Require(files.points.size() == CountedRecords(parts[5], lq::kOldAnswerPointSize), "points other than counted and whole");

    lq::Database db;
    Require(db.Open(":memory:").ok(), "cannot open a database in memory");
    lq::NoProgress progress;
    const std::string dataDir = dir + "/Data";
    const lq::OldDataImportResult first = lq::ImportOldData(db, files, dataDir, 12, progress);
    Require(first.ok(), "the import failed");
    Require(first.modules == Number(db, "SELECT count(*) FROM sounds;") &&
                first.sentences == Number(db, "SELECT count(*) FROM items2;") &&
                first.words == Number(db, "SELECT count(*) FROM wrdstt;") &&
                first.points == Number(db, "SELECT count(*) FROM answcn;"),
            "counts other than the rows stored");
    Require(static_cast<size_t>(first.sentences) <= files.index.size() && static_cast<size_t>(first.modules) <= files.modules.size(),
            "more rows than records");
    for (const std::string& name : Column(db, "SELECT sfname FROM sounds;"))
        Require(lq::AsciiLowerText(name) == "a.mp3" || lq::AsciiLowerText(name) == "b.mp3",
                "a module stored that is no sound of Data/");
    CheckDates(db, "SELECT dtansw FROM items2 UNION ALL SELECT dtansn FROM items2;", "a sentence's date that is no date");
    CheckDates(db, "SELECT dtdate FROM answcn;", "a score point's date that is no date");

    const lq::OldDataImportResult second = lq::ImportOldData(db, files, dataDir, 12, progress);
    Require(second.ok(), "the second import failed");
    Require(second.modules == 0 && second.sentences == 0 && second.words == 0 && second.points == 0,
            "a second import of the same files added rows");
    return 0;
}
