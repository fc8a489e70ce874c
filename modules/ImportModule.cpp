/*
 * Imports one lesson module into the database. Import checks the name, refuses a module already
 * stored, finds the sound and index files, and reads the sentence, translation and index files
 * before anything is written. It then writes one sounds row and one items2 row per flagged
 * sentence in a single transaction, showing progress. Every refusal goes through Refuse, which
 * shows a message box and returns the ImportResult code. After the commit, any characters changed
 * on the way to cp1251 are reported.
 */
#include "modules/ImportModule.h"

#include <QString>
#include <QStringList>
#include <vector>

#include "core/AppState.h"
#include "core/BusyWait.h"
#include "core/CurrentRow.h"
#include "core/Progress.h"
#include "core/Transaction.h"
#include "modules/ModuleFiles.h"
#include "modules/ModuleFolder.h"
#include "modules/Log.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"

namespace lq {
namespace {

ImportResult Refuse(Prompter& prompter, ImportResult code, const QString& text, MsgIcon icon) {
    prompter.Show(text, QString::fromLatin1(kImportCaption), icon);
    return code;
}

// Names both files with the Data folder before them, as the learner finds them on disk.
QString MissingFilesText(const std::string& sound, const std::string& index) {
    const std::string folder = std::string(kModuleFolder) + "/";
    return QStringLiteral("There is no needed files: ") + FromName(folder + sound) + QStringLiteral(" or ") +
           FromName(folder + index) + QStringLiteral(" !");
}

// For the message about a name that is no module's: the name with its extension (if any)
// replaced by `ext`.
std::string WithExtension(const std::string& name, const char* ext) {
    // A dot counts as the extension's only when it comes after the last folder separator:
    // "unit7.text" gives "unit7.mp3", "notes" gives "notes.mp3", and "a.b/c" gives "a.b/c.mp3".
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + "." + ext;
}

// "Data/unit07.txt", the file named as the folder spells it.
std::string ModuleFileText(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Only the part after the last '/' is kept, so a full path shows under the folder name.
    return std::string(kModuleFolder) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// "Cannot read Data/unit07.pos: Permission denied".
std::string UnreadableText(const std::string& path, const std::string& reason) {
    return "Cannot read " + ModuleFileText(path) + ": " + reason;
}

// "Data/unit07.txt, line 3: "★" (U+2605) is not in code page 1251 and was stored as "?"", and
// the like for the bytes of a UTF-8 file that were no UTF-8 character.
QString LineChangesText(const std::string& path, const LineChanges& line) {
    const QString where = QString::fromLocal8Bit(ModuleFileText(path)) + QStringLiteral(", line %1: ").arg(line.line);
    QStringList parts;
    if (!line.lost.empty()) {
        QStringList characters;
        // Each lost character is shown with its code point, written with at least four upper-case
        // hex digits.
        for (char32_t u : FromUtf8(line.lost).toUcs4()) {
            characters << QStringLiteral("\"%1\" (U+%2)")
                              .arg(QStringView(QChar::fromUcs4(u)).toString(),
                                   QStringLiteral("%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0')).toUpper());
        }
        parts << characters.join(QStringLiteral(", ")) +
                     (characters.size() == 1 ? QStringLiteral(" is not in code page 1251 and was stored as \"?\"")
                                             : QStringLiteral(" are not in code page 1251 and were stored as \"?\""));
    }
    if (!line.kept.empty()) {
        QStringList bytes, shown;
        // Each kept byte is shown with two hex digits and with the cp1251 character it was stored
        // as.
        for (char b : line.kept) {
            bytes << QStringLiteral("%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
            shown << QStringLiteral("\"") + FromCp1251(std::string_view(&b, 1)) + QStringLiteral("\"");
        }
        parts << (line.kept.size() == 1 ? QStringLiteral("byte ") : QStringLiteral("bytes ")) +
                     bytes.join(QStringLiteral(", ")) + QStringLiteral(" not UTF-8, kept as code page 1251 ") +
                     shown.join(QStringLiteral(", "));
    }
    return where + parts.join(QStringLiteral("; "));
}

// An index outside the lines (before the first, after the last, or past a shorter translation
// file) gives an empty string. It is static, so the returned reference stays valid.
const std::string& LineOrEmpty(const std::vector<std::string>& lines, long long i) {
    static const std::string empty;
    return (i >= 0 && i < static_cast<long long>(lines.size())) ? lines[static_cast<size_t>(i)] : empty;
}

}  // namespace

// The ten-line limit counts across all files together, not per file, while every changed line goes
// to the log.
QString ChangedTextsText(const std::vector<std::pair<std::string, const ModuleText*>>& files) {
    constexpr int kShownLines = 10;
    QStringList shown;
    int more = 0;
    for (const auto& [path, text] : files) {
        for (const LineChanges& line : text->changes) {
            const QString one = LineChangesText(path, line);
            qCWarning(lcModules, "%s", qPrintable(one));
            if (shown.size() < kShownLines) shown << one;
            else ++more;
        }
    }
    if (shown.isEmpty()) return {};
    QString text = QStringLiteral("The module was added, but some characters of its texts were changed:\n") +
                   shown.join(QLatin1Char('\n'));
    if (more > 0) text += QStringLiteral("\n... and %1 more lines (see the log).").arg(more);
    return text;
}

// A failed read of the stored modules gives false together with the engine's error, so callers
// must check ok() before using value.
SqlValue<bool> IsModuleAdded(const Database& db, std::string_view fileName) {
    const SqlValue<AddedModules> added = AddedModules::Read(db);
    if (!added.ok()) return {false, added.error};
    return {added.value.Contains(fileName), {}};
}

ModuleImporter::ModuleImporter(Database& db, std::string programDir)
    : db_(db), programDir_(std::move(programDir)) {}

// The Prompter, Progress and Clock set on the importer are used when present; otherwise the
// process-wide ones and a local system clock are used.
ImportResult ModuleImporter::Import(const std::string& textName, int& itemCount) {
    Prompter& prompter = prompter_ ? *prompter_ : AppPrompter();
    Progress& progress = progress_ ? *progress_ : AppProgress();
    SystemClock systemClock;
    Clock& clock = clock_ ? *clock_ : systemClock;
    // The whole import waits at most once for another program's lock; then it gives up with the
    // engine's message, having stored nothing.
    const OperationWait wait(db_);

    // The names in the program's encoding: the stored name is cp1251, and FindModuleFile finds
    // the files by their UTF-8 names.
    const std::string name = NameToCp1251(textName);
    const std::optional<ModuleNames> names = ModuleNames::FromTextName(name);
    // A name that gives no module names is reported as missing files, with the .mp3 and .pos names
    // made from it.
    if (!names) {
        return Refuse(prompter, kImportFilesMissing,
                      MissingFilesText(WithExtension(name, "mp3"), WithExtension(name, "pos")), MsgIcon::Warning);
    }

    // Decided before any file is looked at.
    const SqlValue<bool> added = IsModuleAdded(db_, names->text);
    // A database error here refuses the import before any file is touched.
    if (!added.ok()) {
        return Refuse(prompter, kImportFailed,
                      QStringLiteral("SQL error: ") + QString::fromUtf8(added.error.message.c_str()), MsgIcon::Error);
    }
    if (added.value) {
        return Refuse(prompter, kImportAlreadyAdded, QStringLiteral("These items are already added!"),
                      MsgIcon::None);
    }

    // Files are looked for only in programDir/Data.
    const std::string dataDir = JoinPath(programDir_, kModuleFolder);
    const std::string soundPath = FindModuleFile(dataDir, names->sound);
    const std::string indexPath = FindModuleFile(dataDir, names->index);
    // Both the sound file and the index file are required; the text files are not checked here.
    if (soundPath.empty() || indexPath.empty()) {
        return Refuse(prompter, kImportFilesMissing, MissingFilesText(names->sound, names->index), MsgIcon::Warning);
    }

    // A sentence or translation file that is not there has no lines (without sentences nothing is
    // usable); a module file that is there but cannot be read (not a regular file, too large, not
    // text) fails the import before anything is stored, with the file and the reason.
    std::string reason;
    // The text of the message comes from `reason`, which the last failed read filled in.
    const auto cannotRead = [&](const std::string& path) {
        return Refuse(prompter, kImportFailed, QString::fromLocal8Bit(UnreadableText(path, reason)), MsgIcon::Error);
    };
    // An empty path, meaning the file was not found, reads as a text with no lines. Otherwise
    // `reason` is set first by ReadRegularFile and then by NotModuleTextReason, and a non-empty
    // reason means failure.
    const auto readText = [&reason](const std::string& path) -> std::optional<ModuleText> {
        if (path.empty()) return ModuleText{};
        const std::optional<std::string> bytes = ReadRegularFile(path, kMaxModuleTextBytes, &reason);
        if (!bytes) return std::nullopt;
        reason = NotModuleTextReason(*bytes);
        if (!reason.empty()) return std::nullopt;
        return ReadModuleText(*bytes);
    };
    const std::string textPath = ResolveNameCi(dataDir, names->text);
    const std::optional<ModuleText> text = readText(textPath);
    if (!text) return cannotRead(textPath);
    const std::string translationPath = ResolveNameCi(dataDir, names->translation);
    const std::optional<ModuleText> translationText = readText(translationPath);
    if (!translationText) return cannotRead(translationPath);
    // Past its two tables an index holds nothing that is read.
    const std::optional<std::string> posBytes = ReadRegularFile(indexPath, kPosFileSize, &reason, true);
    if (!posBytes) return cannotRead(indexPath);

    const std::vector<std::string>& lines = text->lines;
    const std::vector<std::string>& translations = translationText->lines;
    std::vector<PosRecord> records = ParsePosFile(*posBytes);
    const long long lineCount = static_cast<long long>(lines.size());
    // Records beyond the sentence file's lines are dropped, so every remaining record has a line
    // at its index.
    if (static_cast<long long>(records.size()) > lineCount) records.resize(static_cast<size_t>(lineCount));

    int usable = 0;
    for (const PosRecord& r : records) usable += r.flag != 0 ? 1 : 0;
    if (usable == 0) {
        return Refuse(prompter, kImportNoData, QStringLiteral("There is no data in these files!"), MsgIcon::None);
    }

    // Hides the progress and shows the engine's message. Every use returns before the commit, so
    // nothing of the module is committed.
    auto fail = [&](const SqlResult& r) {
        progress.HideProgress();
        return Refuse(prompter, kImportFailed, QStringLiteral("SQL error: ") + QString::fromUtf8(r.message.c_str()),
                      MsgIcon::Error);
    };

    Transaction txn(db_);
    if (SqlResult r = txn.Begin(); !r.ok()) return fail(r);

    if (SqlResult r = db_.ExecCached("INSERT INTO sounds (isigns, icodes, sfname) values(?, ?, ?);",
                                         {1, 0, names->sound});
        !r.ok()) {
        return fail(r);
    }
    const long long soundId = db_.LastInsertRowId();
    // The new sound's icodes is its row id plus 10000: row 7 gets 10007.
    if (SqlResult r = db_.ExecCached("UPDATE sounds set icodes=? WHERE ididnt=?;", {soundId + 10000, soundId});
        !r.ok()) {
        return fail(r);
    }

    CurrentRow row;
    // 1000 is the base used unless the query puts a smallest stored iplace into the row.
    row.iplace = 1000;
    if (SqlResult r = db_.Query("SELECT * FROM items2 ORDER BY iplace ASC LIMIT 0,1;", row); !r.ok()) return fail(r);
    const long long base = row.iplace;

    // The progress maximum is the line count, clamped to the int range.
    const int maximum = lineCount > INT32_MAX ? INT32_MAX : static_cast<int>(lineCount);
    for (size_t i = 0; i < records.size(); ++i) {
        const PosRecord& rec = records[i];
        const long long li = static_cast<long long>(i);
        if (rec.flag != 0) {
            const std::string now = DateText(clock.Now());
            const long long place = base - 10 * (lineCount + 1) + 5 * li;
            // The neighbouring texts come from the adjacent lines whether or not those lines are
            // flagged.
            const std::string before = StoredSentenceText(LineOrEmpty(lines, li - 1));
            const std::string actual = StoredSentenceText(lines[i]);
            const std::string after = StoredSentenceText(LineOrEmpty(lines, li + 1));
            const std::string translation = StoredSentenceText(LineOrEmpty(translations, li));
            if (SqlResult r = db_.ExecCached(
                    "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, dtansw, "
                    "dtansn, iplace, isntbf, isntaf, strbef, stract, straft, strtrn, strind, ipicnm, ipic_1, ipic_2, "
                    "ipic_3, ipic_4, ipic_5 )values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?);",
                    {soundId, rec.start, rec.end, 1, 0, 0, 0, 0, now, now, place, -1, -1, before, actual, after,
                     translation, std::string("0"), rec.pictureCount, rec.pictures[0], rec.pictures[1],
                     rec.pictures[2], rec.pictures[3], rec.pictures[4]});
                !r.ok())
                return fail(r);
        }
        // Progress advances for every record, flagged or not.
        progress.ShowProgress(kImportProgressText, static_cast<int>(i), maximum);
    }

    if (SqlResult r = txn.Commit(); !r.ok()) return fail(r);
    // itemCount grows only after a successful commit, by the number of flagged records.
    itemCount += usable;
    progress.HideProgress();
    // The import stands; what the conversion to code page 1251 changed is said, never silent.
    if (const QString changed = ChangedTextsText({{textPath, &*text}, {translationPath, &*translationText}});
        !changed.isEmpty())
        prompter.Show(changed, QString::fromLatin1(kImportCaption), MsgIcon::Warning);
    return kImportDone;
}

// The count of added items goes into state.ItemCount.
ImportResult ImportModule(Database& db, const std::string& programDir, const std::string& textName, LearnState& state) {
    ModuleImporter importer(db, programDir);
    return importer.Import(textName, state.ItemCount);
}

}  // namespace lq
