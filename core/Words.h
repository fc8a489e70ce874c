#pragma once
// Words: the one normaliser for every word that is counted, compared or typed, the lookup of a
// word's statistics row, and the recount of the statistics over all sentences (table wrdstt).
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lq {

class Database;
struct CurrentRow;
class Progress;
struct SqlResult;
template <class T>
struct SqlValue;

// Strips punctuation and digits from both ends of a cp1251 word and turns the apostrophes and
// hyphens left inside it into '*' ("don't" -> "don*t", "(see)" -> "see", "123" -> "").
std::string NormalizeWord(std::string_view word);

// lower-case(NormalizeWord(word)) by the code page: the form in which words are stored.
std::string StoredWordForm(std::string_view word);

// True for the twenty words the statistics never count ("the", "i*m", "rd", ...); `word` is in
// its stored form.
bool IsStopWord(std::string_view word);

// Occurrence counts of the words of sentences, as the rebuild of the statistics counts them.
class WordCounter {
public:
    // Counts the words of one sentence in its stored text (apostrophes as "#*#"): split at
    // blanks from the right, each word in its stored form (StoredWordForm); consecutive blanks
    // give empty words, which are skipped with everything shorter than two bytes and the stop
    // words. Every occurrence counts, also several in one sentence.
    void CountSentence(std::string_view storedText);
    // The words with their counts, in the order in which they were first met.
    const std::vector<std::pair<std::string, int>>& Counts() const { return counts_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    void Add(std::string_view word);

    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;  // word -> its place in counts_
    std::vector<std::pair<std::string, int>> counts_;
    std::string form_;  // the word being counted, in its stored form
};

// Finds `word` (already in its stored form) in wrdstt. On a find, `istate` and `icount` get the
// row's values and the result is true; otherwise both are left alone. Overwrites `row`.
bool LookupWordStat(const Database& db, CurrentRow& row, const std::string& word, int& istate, int& icount);

// The learner's mark of a word after a double click: 0 when it was 1, else 1.
inline int ToggledWordMark(int istate) { return istate == 1 ? 0 : 1; }

// "UPDATE wrdstt SET istate=? WHERE twordd=?;" for a word in its stored form.
SqlResult StoreWordMark(Database& db, const std::string& word, int istate);

// "SELECT count(*) FROM wrdstt;" (0 when it fails).
int CountWordStats(const Database& db, CurrentRow& row);

// Recounts icount for every word of every sentence (stract), drops the words no sentence holds
// any more and compacts the file. The counting runs in one exclusive transaction: when anything
// in it fails (or the progress report throws) the old statistics stay as they were.
// Progress is shown per sentence ("Words statistic", with `itemCount` as the maximum) on
// `progress`, or on AppProgress(). Returns the new number of rows of wrdstt, or the engine's
// failure when the rebuild failed and was rolled back.
SqlValue<int> RebuildWordStatistics(Database& db, int itemCount);
SqlValue<int> RebuildWordStatistics(Database& db, int itemCount, Progress& progress);

}  // namespace lq
