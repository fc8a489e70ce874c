#pragma once
// The totals of items2 that every learning step's score needs: the number of rows, the count of
// each good-answer value and the sum of the typed-word scores, kept exact from the connection's
// row reports (see LessonCaches) so that a step does not recount 200,000 rows. About 2 KB
// whatever the number of sentences (one map entry per good-answer value; measured by the
// benchmark BM_CacheMemory).
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace lq {

class Database;
class RowChange;

struct ItemTotals {
    long long rows = 0;                    // every row of items2
    std::map<long long, long long> gansw;  // igansw value -> rows with it (integer values only)
    long long irng2Sum = 0;                // sum of the non-NULL irng_2 values
    long long irng2Values = 0;             // how many irng_2 values are not NULL

    long long CountOf(long long igansw) const;
    long long CountAtLeast(long long igansw) const;
};

class ItemTotalsCache {
public:
    explicit ItemTotalsCache(const Database& db) : db_(db) {}

    // The current totals into `out`. False when they cannot be offered (not filled, a
    // good-answer or typed-word value that is not a small integer). Called with the connection's
    // lock held.
    bool Read(ItemTotals& out);

    // The fill, from a scan of items2 that LessonCaches shares with the due queue: BeginFill
    // (false when the table lacks a column), FillRow for each row, EndFill with the scan's
    // success.
    bool Filled() const { return valid_; }
    bool BeginFill();
    void FillRow(sqlite3_value* irng2, sqlite3_value* igansw);
    void EndFill(bool ok);

    void OnRowChange(const RowChange& change);
    void Drop() { valid_ = false; }

    // What differs between the totals and a fresh count of the table (the empty text when
    // nothing does, or when they are not filled). Runs a scan: not from a row report.
    std::string Mismatch() const;

private:
    friend class LessonCachesTestAccess;
    // One row's values added (sign +1) or taken away (-1).
    void Apply(sqlite3_value* irng2, sqlite3_value* igansw, int sign);
    // The row and its irng_2 alone (its igansw counted elsewhere).
    void ApplyRow(sqlite3_value* irng2, int sign);

    const Database& db_;
    bool valid_ = false;
    long long readsSinceCheck_ = 0;  // checked builds: Reads since the last comparison
    int irng2Column_ = -1;
    int ganswColumn_ = -1;
    ItemTotals totals_;
    long long oddValues_ = 0;  // good-answer or typed-word values that are not small integers
    // During a fill: the rows of each good-answer value from 0 to 255 (most of them), counted
    // here and moved into totals_.gansw at its end.
    std::vector<long long> fillCounts_;
};

}  // namespace lq
