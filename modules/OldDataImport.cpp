/*
 * Imports the older version's decoded data into the database in one exclusive transaction and
 * tells the learner when it fails. RunOldDataImport reads the files and reports an unreadable
 * file, or the database error that ImportOldData returns, through the Prompter. ImportOldData runs
 * an OldDataImporter, turns each Failure thrown by Check into an error result, and hides the
 * progress on every way out. The importer sorts the sentence records by position and groups them
 * per module. For each module line whose file is in the data folder and not yet added, it inserts
 * a sounds row and its sentences; then it inserts the word statistics and answer points the
 * database does not already hold. A Failure leaves Run before its Commit.
 */
#include "modules/OldDataImport.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "core/BusyWait.h"
#include "core/Progress.h"
#include "core/Score.h"
#include "core/SqlText.h"
#include "core/Transaction.h"
#include "modules/ImportModule.h"
#include "modules/ModuleFiles.h"
#include "modules/ModuleFolder.h"
#include "platform/CNumbers.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/Prompter.h"

namespace lq {
namespace {

// Carries the failing SqlResult out of the nested insert loops to ImportOldData, the one place
// that catches it.
struct Failure {
    SqlResult why;
};

const SqlResult& Check(const SqlResult& r) {
    // Returns the result so that a caller can read its changes in the same expression.
    if (!r.ok()) throw Failure{r};
    return r;
}

const std::string& LineOrEmpty(const std::vector<std::string>& lines, size_t i) {
    // An index past the end of Items.txt reads as an empty line, so a short file gives empty
    // texts, not an error.
    static const std::string empty;
    return i < lines.size() ? lines[i] : empty;
}

// The sentences of each module: indexes into the sorted record list, highest position first,
// only the first record of each (module, position) and only positions 0 .. n-1.
std::vector<std::vector<size_t>> SentencesByModule(const std::vector<OldIndexRecord>& sorted, size_t moduleCount) {
    std::vector<std::vector<size_t>> byModule(moduleCount);
    const long long n = static_cast<long long>(sorted.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
        const OldIndexRecord& r = sorted[k];
        // A record is skipped when its position lies outside 0..n-1, n being the count of all
        // records, or when its module is not a line of SoundsList.txt.
        if (r.position < 0 || r.position >= n || r.module < 0 || static_cast<size_t>(r.module) >= moduleCount) continue;
        std::vector<size_t>& list = byModule[static_cast<size_t>(r.module)];
        // Equal positions lie side by side in the sorted list; the first one counts.
        if (!list.empty() && sorted[list.back()].position == r.position) continue;
        list.push_back(k);
    }
    return byModule;
}

// A module name the folder Data/ can hold: a file name with its extension, no folder.
bool UsableModuleName(const std::string& name) {
    // "a.wav" (5 characters) passes, "x.mp" does not, and any name holding a slash or backslash is
    // refused.
    return name.size() >= 5 && name.find_first_of("/\\") == std::string::npos;
}

long long MaxAnswerId(const Database& db) {
    long long id = 0;
    Check(db.Query("SELECT max(ididnt) FROM answcn;", [&](int n, char** v, char**) {
        // max over an empty table gives NULL, so v[0] is null and the id stays 0.
        if (n > 0 && v[0]) id = CAtoll(v[0]);
    }));
    return id;
}

// The moments a date text holds: 0001-01-01 up to the end of 9999.
const DateTime kFirstDate = EncodeDateTime({1, 1, 1, 0, 0, 0, 0});
// An exclusive bound; ImportPoints compares its moments against these two day numbers.
const DateTime kEndOfDates = EncodeDateTime({10000, 1, 1, 0, 0, 0, 0});

// 128 MiB; the value is written negated, which SQLite's cache_size reads as KiB rather than pages.
constexpr long long kImportCacheKiB = 128 * 1024;

// The connection's page cache set to `kib` for the object's lifetime, then as it was.
class CacheSize {
public:
    CacheSize(Database& db, long long kib) : db_(db) {
        // When the query gives no value, previous_ stays empty, and both the constructor and the
        // destructor leave the cache as it is.
        db_.Query("PRAGMA cache_size;", [this](int n, char** v, char**) {
            if (n > 0 && v[0]) previous_ = v[0];
        });
        if (!previous_.empty()) db_.Exec(Sql("PRAGMA cache_size=-%lld;", kib));
    }
    ~CacheSize() {
        // The exact text read back is restored, whether it was a page count or a negative KiB
        // value.
        if (!previous_.empty()) db_.Exec("PRAGMA cache_size=" + previous_ + ";");
    }
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

private:
    Database& db_;
    std::string previous_;
};

class OldDataImporter {
public:
    OldDataImporter(Database& db, const OldDataFiles& files, const std::string& dataDir, int inputAfter,
                    Progress& progress)
        : db_(db), files_(files), dataDir_(dataDir), inputAfter_(inputAfter), progress_(progress) {}

    void Run(OldDataImportResult& result) {
        progress_.ShowProgress("Sorting", 0, 100);
        // A stable sort keeps the file order among equal positions, so the record
        // SentencesByModule keeps for a position is the first one the file holds.
        std::vector<OldIndexRecord> sorted = files_.index;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const OldIndexRecord& a, const OldIndexRecord& b) { return a.position > b.position; });
        const std::vector<std::vector<size_t>> byModule = SentencesByModule(sorted, files_.modules.size());

        // The whole import is one transaction of tens of megabytes: a page cache that holds it
        // keeps the engine from spilling pages to the file before the commit.
        const CacheSize cache(db_, kImportCacheKiB);
        Transaction txn(db_);
        Check(txn.Begin(Transaction::Mode::Exclusive));
        // Modules follow the SoundsList.txt order, and each module's sentences run from the
        // highest position down.
        for (size_t i = 0; i < files_.modules.size(); ++i) ImportModuleLine(i, sorted, byModule[i], result);
        ImportWords(result);
        ImportPoints(result);
        Check(txn.Commit());
    }

private:
    void ImportModuleLine(size_t i, const std::vector<OldIndexRecord>& sorted, const std::vector<size_t>& sentences,
                          OldDataImportResult& result) {
        const OldModuleLine line = ParseOldModuleLine(files_.modules[i]);
        const std::string name = NameToCp1251(line.name);  // stored in the program's encoding
        if (!UsableModuleName(name)) return;
        const SqlValue<bool> added = IsModuleAdded(db_, name);
        if (!added.ok()) throw Failure{added.error};
        // A module already added, or one without its file in the data folder, is skipped together
        // with all its sentences and is not counted.
        if (added.value || FindModuleFile(dataDir_, name).empty()) return;

        // icodes is the line index plus 10000, so the third line (i = 2) gets 10002.
        Check(db_.ExecCached("INSERT INTO sounds (isigns, icodes, sfname) values(?, ?, ?);",
                             {line.isigns, static_cast<long long>(i) + 10000, name}));
        const long long soundId = db_.LastInsertRowId();
        ++result.modules;

        // n, the count of all records capped to an int, only scales the progress.
        const int n = static_cast<int>(std::min<size_t>(sorted.size(), INT32_MAX));
        const std::string progressText = "Module " + std::to_string(i) + " (" + std::to_string(files_.modules.size()) + ")";
        for (const size_t k : sentences) {
            const OldIndexRecord& r = sorted[k];
            const size_t p = static_cast<size_t>(r.position);
            const OldSigns signs = ParseOldSigns(LineOrEmpty(files_.items, 5 * p + 2));
            // A position without an images record gets no pictures.
            const OldImagesRecord pictures = p < files_.images.size() ? files_.images[p] : OldImagesRecord{};
            const double answered = OldDateStamp(r.day, r.time);
            const double next = answered + OldInterval(r.igansw, r.irng_2, inputAfter_);
            // iplace is 10 times the sorted index, so the highest position gets 0, the next 10,
            // and so on.
            Check(db_.ExecCached(
                "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, dtansw, dtansn, "
                "iplace, isntbf, isntaf, strbef, stract, straft, strtrn, strind, ipicnm, ipic_1, ipic_2, ipic_3, "
                "ipic_4, ipic_5) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                {soundId, r.isndbg, r.isndfn, signs.isigns, r.irange, static_cast<int>(r.irng_2),
                 static_cast<int>(r.iaansw), static_cast<int>(r.igansw), DateText(answered), DateText(next),
                 10 * static_cast<long long>(k), -1, -1, EscapeApostrophes(LineOrEmpty(files_.items, 5 * p)),
                 EscapeApostrophes(LineOrEmpty(files_.items, 5 * p + 1)),
                 EscapeApostrophes(LineOrEmpty(files_.items, 5 * p + 3)),
                 EscapeApostrophes(LineOrEmpty(files_.items, 5 * p + 4)), signs.strind, pictures.count,
                 pictures.pictures[0], pictures.pictures[1], pictures.pictures[2], pictures.pictures[3],
                 pictures.pictures[4]}));
            ++result.sentences;
            // The bar rises as positions fall: with n = 100, position 99 shows 0 and position 0
            // shows 99.
            progress_.ShowProgress(progressText, n - 1 - r.position, n);
        }
    }

    void ImportWords(OldDataImportResult& result) {
        const int count = static_cast<int>(files_.words.size());
        for (int i = 0; i < count; ++i) {
            const OldWordRecord& w = files_.words[static_cast<size_t>(i)];
            const std::string word = OldStoredWord(w.word);
            // A word left empty is not inserted, but the progress still moves on.
            if (!word.empty()) {
                // A word that wrdstt holds (LookupWordStat's test: the same stored form) keeps its
                // row; the test is part of the one prepared insert, so a word costs one statement.
                result.words += Check(db_.ExecCached("INSERT INTO wrdstt (icount, ianswr, istate, twordd) SELECT ?, ?, ?, ? "
                                                     "WHERE NOT EXISTS (SELECT 1 FROM wrdstt WHERE twordd=?);",
                                                     {w.icount, w.ianswr, w.istate, word, word}))
                                    .changes;
            }
            progress_.ShowProgress("Words statistic", i, count);
        }
    }

    void ImportPoints(OldDataImportResult& result) {
        // Only the history held before this import decides what is there already.
        const long long before = MaxAnswerId(db_);
        const int count = static_cast<int>(files_.points.size());
        // -1 lies below any day that passes the test, so the first kept point keeps its own day.
        double previous = -1.0;
        for (int i = 0; i < count; ++i) {
            const OldAnswerPoint& point = files_.points[static_cast<size_t>(i)];
            // A moment no date text holds (NaN, or outside the years 1 to 9999) is no point.
            const double day = kOldDayZero + static_cast<double>(point.day);
            // Kept moments always rise: a day not later than the last kept moment is put 0.0001
            // day after it, so days 5, 5 and 4 become 37985, 37985.0001 and 37985.0002. NaN
            // compares false here, stays NaN, and fails the test below.
            const double moment = previous >= day ? previous + 0.0001 : day;
            if (std::isfinite(day) && day >= kFirstDate && moment < kEndOfDates) {
                previous = moment;
                const std::string date = DateText(moment);
                // Only rows with ids up to `before` are compared, so a point is skipped when the
                // history held before this import has its date text.
                result.points += Check(db_.ExecCached("INSERT INTO answcn (glrang, isentn, dtdate, glansn) SELECT ?, ?, ?, ? "
                                                      "WHERE NOT EXISTS (SELECT 1 FROM answcn WHERE dtdate=? AND ididnt<=?);",
                                                      {StoredNumberText(point.glrang), point.isentn, date,
                                                       StoredNumberText(point.glansn), date, before}))
                                     .changes;
            }
            progress_.ShowProgress("Answers", i, count);
        }
    }

    Database& db_;
    const OldDataFiles& files_;
    const std::string& dataDir_;
    const int inputAfter_;
    Progress& progress_;
};

QString ImportCaption() { return QString::fromLatin1(kImportCaption); }

}  // namespace

OldDataImportResult ImportOldData(Database& db, const OldDataFiles& files, const std::string& dataDir,
                                  int inputAfter, Progress& progress) {
    // Hides the progress on each exit from ImportOldData, the Failure path included.
    struct HideOnExit {
        Progress& p;
        ~HideOnExit() { p.HideProgress(); }
    } hideOnExit{progress};
    // One wait for another program's lock, at the exclusive BEGIN; then nothing is stored.
    const OperationWait wait(db);
    OldDataImportResult result;
    try {
        OldDataImporter(db, files, dataDir, inputAfter, progress).Run(result);
    } catch (const Failure& f) {
        // The counts are cleared so that an error never comes with the counts of work done before
        // it.
        result = OldDataImportResult{};
        result.error = f.why;
        // The message is never empty, so RunOldDataImport always has a text to show.
        if (result.error.message.empty()) result.error.message = "unknown database error";
    }
    return result;
}

bool RunOldDataImport(Database& db, const std::string& programDir, int inputAfter, Progress& progress,
                      Prompter& prompter) {
    // Without the required files the function returns false quietly, before any progress is shown.
    if (!OldDataPresent(programDir)) return false;
    progress.ShowProgress("Reading data", 0, 100);
    std::optional<std::string> failure;  // what the learner is told when nothing was imported
    try {
        const OldDataFiles files = ReadOldData(programDir);
        if (files.status == OldDataFiles::Status::Unreadable) {
            progress.HideProgress();
            const QString why =
                files.reason.empty() ? QString() : QStringLiteral(" (") + QString::fromLocal8Bit(files.reason) + ')';
            prompter.Show(QStringLiteral("Cannot read the file ") + QString::fromLocal8Bit(files.unreadable) + why +
                              QStringLiteral(". Nothing was imported."),
                          ImportCaption(), MsgIcon::Error);
            return false;
        }
        // Missing can still come back here if a required file has gone since the check above.
        if (files.status != OldDataFiles::Status::Ok) {
            progress.HideProgress();
            return false;
        }
        const OldDataImportResult result =
            ImportOldData(db, files, JoinPath(programDir, kModuleFolder), inputAfter, progress);
        if (!result.ok()) failure = result.error.message;
    } catch (const std::exception& e) {
        progress.HideProgress();
        failure = e.what();
    }
    if (failure) {
        prompter.Show(QStringLiteral("The old data were not imported (nothing was changed): ") +
                          QString::fromUtf8(failure->c_str()),
                      ImportCaption(), MsgIcon::Error);
    }
    // True when the import ran without error, even if it added nothing.
    return !failure;
}

}  // namespace lq
