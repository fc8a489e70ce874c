// Fuzz target of a whole module import from outside files: one input holds the sentence file,
// the translation file and the index (".pos"), split at FuzzSupport's separator line; they are
// written to Data/ of a program folder (with a sound file that only has to be there) and imported
// into a new database in memory. Checked: a refused import has a message with a reason and stores
// nothing; a done one stores exactly the usable sentences of the index, each with the text of its
// own line as the row store keeps it, its translation and its index record, and says so when the
// texts were changed; and a second import of the same module is refused as already added.
#include <QLoggingCategory>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Database.h"
#include "core/Progress.h"
#include "modules/ImportModule.h"
#include "modules/ModuleFiles.h"
#include "platform/DateTime.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingPrompter.h"

using lq::fuzz::Require;

namespace {

class FixedClock final : public lq::Clock {
public:
    lq::DateTime Now() override { return 45000.5; }
};

struct Row {
    std::vector<std::string> values;
};

std::vector<Row> Rows(const lq::Database& db, const char* sql) {
    std::vector<Row> rows;
    const lq::SqlResult r = db.Query(sql, [&](int n, char** v, char**) {
        Row row;
        for (int i = 0; i < n; ++i) row.values.emplace_back(v[i] ? v[i] : "");
        rows.push_back(std::move(row));
    });
    Require(r.ok(), "a query of the imported rows failed");
    return rows;
}

const std::string& Folder() {
    static const std::string programDir = [] {
        const std::string dir = lq::fuzz::WorkDir();
        lq::fuzz::MakeDir("Data");
        lq::fuzz::WriteFile("Data/m.mp3", "sound");
        return dir;
    }();
    return programDir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("lq.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> files = lq::fuzz::SplitFiles(lq::fuzz::Bytes(data, size), 3);
    const std::string& programDir = Folder();
    lq::fuzz::WriteFile("Data/m.txt", files[0]);
    lq::fuzz::WriteFile("Data/m.txr", files[1]);
    lq::fuzz::WriteFile("Data/m.pos", files[2]);

    lq::Database db;
    Require(db.Open(":memory:").ok(), "cannot open a database in memory");
    lq::test::RecordingPrompter prompter;
    lq::NoProgress progress;
    FixedClock clock;
    lq::ModuleImporter importer(db, programDir);
    importer.SetPrompter(&prompter);
    importer.SetProgress(&progress);
    importer.SetClock(&clock);
    int itemCount = 0;
    const lq::ImportResult result = importer.Import("m.txt", itemCount);

    const std::vector<Row> items = Rows(db, "SELECT stract, strtrn, isndbg, isndfn, ipicnm, ipic_1, ipic_5 FROM items2 ORDER BY ididnt;");
    const std::vector<Row> sounds = Rows(db, "SELECT sfname FROM sounds;");
    if (result != lq::kImportDone) {
        Require(result == lq::kImportNoData || result == lq::kImportFailed, "a refusal of another kind");
        Require(items.empty() && sounds.empty() && itemCount == 0, "a refused import stored something");
        Require(prompter.messages.size() == 1 && !prompter.messages[0].text.isEmpty(), "a refusal without its reason");
        if (result == lq::kImportFailed)
            Require(prompter.messages[0].text.startsWith(QStringLiteral("Cannot read Data/m.")), "a failure without the file");
        return 0;
    }

    // What the import should have stored, from the same readings of the files.
    const lq::ModuleText text = lq::ReadModuleText(files[0]);
    const lq::ModuleText translation = lq::ReadModuleText(files[1]);
    std::vector<lq::PosRecord> records = lq::ParsePosFile(files[2].substr(0, lq::kPosFileSize));
    if (records.size() > text.lines.size()) records.resize(text.lines.size());
    size_t usable = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const lq::PosRecord& r = records[i];
        if (r.flag == 0) continue;
        Require(usable < items.size(), "fewer rows than usable sentences");
        const std::vector<std::string>& v = items[usable++].values;
        Require(v[0] == lq::StoredSentenceText(text.lines[i]), "a sentence not from its own line");
        Require(v[1] == lq::StoredSentenceText(i < translation.lines.size() ? translation.lines[i] : ""),
                "a translation not from its own line");
        Require(v[2] == std::to_string(r.start) && v[3] == std::to_string(r.end), "sound positions not from the index");
        Require(v[4] == std::to_string(r.pictureCount) && v[5] == std::to_string(r.pictures[0]) &&
                    v[6] == std::to_string(r.pictures[4]),
                "pictures not from the index");
    }
    Require(usable > 0 && items.size() == usable && itemCount == static_cast<int>(usable), "rows beyond the usable sentences");
    Require(sounds.size() == 1 && sounds[0].values[0] == "m.mp3", "not one module row");
    const bool changed = !text.changes.empty() || !translation.changes.empty();
    Require(prompter.messages.size() == (changed ? 1u : 0u), "changed texts not told, or a message without a change");

    Require(importer.Import("m.txt", itemCount) == lq::kImportAlreadyAdded, "a module imported twice");
    return 0;
}
