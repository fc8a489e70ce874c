#include "core/Words.h"

#include <sqlite3.h>

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/CurrentRow.h"
#include "core/Database.h"
#include "core/Progress.h"
#include "core/SqlText.h"
#include "core/Transaction.h"
#include "platform/Cp1251.h"

namespace lq {
namespace {

struct ByteSet {
    std::array<bool, 256> in{};
    constexpr ByteSet(std::string_view members) {
        for (char c : members) in[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};

// The digits belong to both sets. The leading set lacks "!", ")", ";", "]", the right double
// quotation mark (0x94) and the right guillemet (0xBB); the right single quotation mark (0x92)
// is in neither, so it is left for the inner-mark pass.
constexpr ByteSet kLeading("\"#$&'(,-.0123456789:?[`\x93\x96\xAB");
constexpr ByteSet kTrailing("!\"#$&'(),-.0123456789:;?[]`\x93\x94\x96\xAB\xBB");

constexpr std::string_view kStopWords[] = {
    "am",     "an",      "and",    "\xE0nd",  "at",     "ain*t",  "aren*t", "couldn*t", "d*you",  "didn*t",
    "i*m",    "i*ll",    "i*d",    "i*ve",    "rd",     "th",     "the",    "to",       "wasn*t", "y*see",
};

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Where NormalizeWord's result lies in `word`: past the leading marks and before the trailing
// ones (a word of leading marks only is all blanked by the first pass, and the second finds
// nothing), then without the blanks and control characters at both ends. The inner marks that
// become '*' are above 0x20, so trimming before they are turned gives the same range.
std::pair<size_t, size_t> NormalizedRange(std::string_view w) {
    size_t b = 0, e = w.size();
    while (b < e && kLeading(w[b])) ++b;
    while (e > b && kTrailing(w[e - 1])) --e;
    while (b < e && IsBlankOrControl(w[b])) ++b;
    while (e > b && IsBlankOrControl(w[e - 1])) --e;
    return {b, e};
}

char InnerMark(char c) { return c == '\'' || c == '\x92' || c == '-' ? '*' : c; }

// A quick first look before the list is walked, made from the list itself: the first bytes of
// the stop words and their shortest and longest lengths.
struct StopWordShape {
    ByteSet starts{""};
    size_t shortest = SIZE_MAX, longest = 0;
    constexpr StopWordShape() {
        for (std::string_view s : kStopWords) {
            starts.in[static_cast<unsigned char>(s[0])] = true;
            shortest = std::min(shortest, s.size());
            longest = std::max(longest, s.size());
        }
    }
    constexpr bool MayBe(std::string_view w) const {
        return w.size() >= shortest && w.size() <= longest && starts(w[0]);
    }
};
constexpr StopWordShape kStopWordShape;

}  // namespace

std::string NormalizeWord(std::string_view word) {
    const auto [b, e] = NormalizedRange(word);
    std::string w(word.substr(b, e - b));
    for (char& c : w) c = InnerMark(c);
    return w;
}

std::string StoredWordForm(std::string_view word) { return Cp1251Lower(NormalizeWord(word)); }

bool IsStopWord(std::string_view word) {
    if (!kStopWordShape.MayBe(word)) return false;
    for (std::string_view s : kStopWords)
        if (s == word) return true;
    return false;
}

void WordCounter::CountSentence(std::string_view storedText) {
    // Most sentences hold no apostrophe, and need no copy.
    std::string unescaped;
    std::string_view text = storedText;
    if (text.find("#*#") != std::string_view::npos) {
        unescaped = UnescapeApostrophes(text);
        text = unescaped;
    }
    while (!text.empty()) {
        const size_t blank = text.rfind(' ');
        const std::string_view word = blank == std::string_view::npos ? text : text.substr(blank + 1);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(0, blank);
        // StoredWordForm(word), made in place.
        const auto [b, e] = NormalizedRange(word);
        const size_t n = e - b;
        if (n < 2) continue;
        if (form_.size() < n) form_.resize(n);
        for (size_t i = 0; i < n; ++i) form_[i] = InnerMark(word[b + i]);
        Cp1251LowerInPlace(form_.data(), n);
        const std::string_view stored(form_.data(), n);
        if (IsStopWord(stored)) continue;
        Add(stored);
    }
}

void WordCounter::Add(std::string_view word) {
    const auto it = index_.find(word);
    if (it != index_.end()) {
        ++counts_[it->second].second;
        return;
    }
    index_.emplace(std::string(word), counts_.size());
    counts_.emplace_back(std::string(word), 1);
}

bool LookupWordStat(const Database& db, CurrentRow& row, const std::string& word, int& istate, int& icount) {
    row.ididnt = -1;
    db.QueryCached("SELECT * FROM wrdstt WHERE twordd=?;", {word}, row);
    if (row.ididnt <= 0) return false;
    istate = row.istate;
    icount = row.icount;
    return true;
}

SqlResult StoreWordMark(Database& db, const std::string& word, int istate) {
    return db.ExecCached("UPDATE wrdstt SET istate=? WHERE twordd=?;", {istate, word});
}

int CountWordStats(const Database& db, CurrentRow& row) {
    row.CountResult = 0;
    db.Query("SELECT count(*) FROM wrdstt;", row);
    return row.CountResult;
}

SqlValue<int> RebuildWordStatistics(Database& db, int itemCount) {
    return RebuildWordStatistics(db, itemCount, AppProgress());
}

SqlValue<int> RebuildWordStatistics(Database& db, int itemCount, Progress& progress) {
    SqlResult r;
    // Every way out of a failed rebuild: the engine's result for the caller.
    auto failed = [](const SqlResult& why) { return SqlValue<int>{0, why}; };
    if (!db.IsOpen()) return failed({SQLITE_MISUSE, "no database connection"});
    struct HideOnExit {
        Progress& p;
        ~HideOnExit() { p.HideProgress(); }
    } hideOnExit{progress};
    {
        Transaction tx(db);
        if (!(r = tx.Begin(Transaction::Mode::Exclusive)).ok()) return failed(r);
        // Every statement of the rebuild runs through the database's calls, inside the
        // transaction's scope: after a failure none of the later writes runs. So an index is
        // dropped only when it is there (its drop would fail on purpose otherwise).
        for (const auto& [name, drop] :
             {std::pair{"icount", "DROP INDEX icount;"}, std::pair{"ianswr", "DROP INDEX ianswr;"}}) {
            bool present = false;
            r = db.QueryCached("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?;", {std::string(name)},
                               [&present](int, char**, char**) { present = true; });
            if (r.ok() && present) r = db.Exec(drop);
            if (!r.ok()) return failed(r);
        }
        if (!(r = db.Exec("UPDATE wrdstt SET icount=0;")).ok()) return failed(r);

        WordCounter counter;
        {
            int i = 0;
            const std::string caption = "Words statistic";
            r = db.Scan("SELECT stract FROM items2 ORDER BY ididnt;", [&](const ScanRow& read) {
                if (!read.IsNull(0)) counter.CountSentence(read.Text(0));
                progress.ShowProgress(caption, i, itemCount);
                ++i;
            });
            if (!r.ok()) return failed(r);
        }

        for (const auto& [word, count] : counter.Counts()) {
            // The count of changed rows comes with the update, read before the sound thread's
            // next statement could change it.
            r = db.ExecCached("UPDATE wrdstt SET icount=?1 WHERE twordd=?2;", {count, word});
            if (r.ok() && r.changes == 0)
                r = db.ExecCached("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(?1, 0, 0, ?2);",
                                  {count, word});
            if (!r.ok()) return failed(r);
        }

        for (const char* sql : {"DELETE FROM wrdstt WHERE icount=0;", "CREATE INDEX icount ON wrdstt (icount);",
                                "CREATE INDEX ianswr ON wrdstt (ianswr);"})
            if (!(r = db.Exec(sql)).ok()) return failed(r);
        if (!(r = tx.Commit()).ok()) return failed(r);
    }
    db.Exec("VACUUM;");
    CurrentRow row;
    return {CountWordStats(db, row), {}};
}

}  // namespace lq
