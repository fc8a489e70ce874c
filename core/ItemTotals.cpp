/*
 * Keeps the totals of items2 exact through row reports: an update takes its old values away and
 * then adds the new ones. A fill rebuilds them from nothing (BeginFill, FillRow for each scanned
 * row, EndFill). During a fill, igansw values from 0 to 255 are counted in a flat array and moved
 * into the map at the end. Values that are not integers in the 32-bit range raise oddValues_,
 * which makes Read refuse. In checked builds, Read now and then compares the kept totals with a
 * fresh scan.
 */
#include "core/ItemTotals.h"

#include <climits>
#include <string>

#include "core/CacheSupport.h"
#include "core/Database.h"
#include "core/Invariant.h"

namespace lq {
namespace {

// A value the totals can hold: an integer within the 32-bit range (so that no sum overflows).
bool SmallInteger(sqlite3_value* v, long long& out) {
    // Only SQLite's integer storage class qualifies; a real such as 3.0 or the text '3' counts as
    // odd here.
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return false;
    out = sqlite3_value_int64(v);
    return out >= INT_MIN && out <= INT_MAX;
}

}  // namespace

long long ItemTotals::CountOf(long long igansw) const {
    const auto it = gansw.find(igansw);
    // A value with no rows has no map entry, because Apply erases counts that fall to zero.
    return it == gansw.end() ? 0 : it->second;
}

long long ItemTotals::CountAtLeast(long long igansw) const {
    long long n = 0;
    // lower_bound starts at the first key not below igansw: with counts {1:5, 3:2, 7:1},
    // CountAtLeast(3) sums 2 + 1 = 3.
    for (auto it = gansw.lower_bound(igansw); it != gansw.end(); ++it) n += it->second;
    return n;
}

void ItemTotalsCache::OnRowChange(const RowChange& change) {
    if (!valid_ || !change.Is("items2")) return;
    sqlite3_value* irng2 = nullptr;
    sqlite3_value* igansw = nullptr;
    if (change.What() != RowChange::Kind::Insert) {
        // When the old values cannot be read, the totals can no longer be known, so the cache is
        // dropped until the next fill instead of guessed.
        if (!change.Old(irng2Column_, irng2) || !change.Old(ganswColumn_, igansw)) {
            valid_ = false;
            return;
        }
        Apply(irng2, igansw, -1);
    }
    if (change.What() != RowChange::Kind::Delete) {
        if (!change.New(irng2Column_, irng2) || !change.New(ganswColumn_, igansw)) {
            valid_ = false;
            return;
        }
        Apply(irng2, igansw, +1);
    }
}

void ItemTotalsCache::Apply(sqlite3_value* irng2, sqlite3_value* igansw, int sign) {
    long long v = 0;
    if (SmallInteger(igansw, v)) {
        long long& n = totals_.gansw[v];
        n += sign;
        // Erasing zero counts keeps the map equal to a freshly counted one, which Mismatch
        // compares whole.
        if (n == 0) totals_.gansw.erase(v);
    } else if (sqlite3_value_type(igansw) != SQLITE_NULL) {
        // NULL is neither counted nor odd; any other value outside the small-integer range blocks
        // Read until a report takes it away again.
        oddValues_ += sign;
    }
    ApplyRow(irng2, sign);
}

void ItemTotalsCache::ApplyRow(sqlite3_value* irng2, int sign) {
    totals_.rows += sign;
    long long v = 0;
    if (SmallInteger(irng2, v)) {
        totals_.irng2Sum += sign * v;
        totals_.irng2Values += sign;
    } else if (sqlite3_value_type(irng2) != SQLITE_NULL) {
        oddValues_ += sign;
    }
}

bool ItemTotalsCache::BeginFill() {
    valid_ = false;
    totals_ = ItemTotals();
    oddValues_ = 0;
    // One zeroed slot for each igansw value from 0 to 255, so that most rows of a fill need no map
    // lookup.
    fillCounts_.assign(256, 0);
    return ColumnIndexes(db_, "items2", {{"irng_2", &irng2Column_}, {"igansw", &ganswColumn_}});
}

void ItemTotalsCache::FillRow(sqlite3_value* irng2, sqlite3_value* igansw) {
    if (sqlite3_value_type(igansw) == SQLITE_INTEGER) {
        const long long v = sqlite3_value_int64(igansw);
        if (v >= 0 && v < static_cast<long long>(fillCounts_.size())) {
            ++fillCounts_[static_cast<size_t>(v)];
            // Nulling the value marks it as counted, so only ApplyRow runs for this row.
            igansw = nullptr;  // counted
        }
    }
    if (igansw)
        Apply(irng2, igansw, +1);
    else
        ApplyRow(irng2, +1);
}

void ItemTotalsCache::EndFill(bool ok) {
    for (size_t v = 0; v < fillCounts_.size(); ++v)
        if (fillCounts_[v] != 0) totals_.gansw[static_cast<long long>(v)] += fillCounts_[v];
    fillCounts_.clear();
    // Frees the 256 slots between fills.
    fillCounts_.shrink_to_fit();
    valid_ = ok;
    readsSinceCheck_ = 0;
}

bool ItemTotalsCache::Read(ItemTotals& out) {
    if (!valid_ || oddValues_ != 0) return false;
    if constexpr (kCheckInvariants) {
        // A fresh count at every read of a small table; of a large one, at reads spaced so that
        // the counting adds about 2,000 rows a read. Only inside a transaction, whose lock no
        // other program can make the count wait for or fail (a failed count would count as the
        // caller's failure).
        if (db_.InTransaction() && ++readsSinceCheck_ * 2000 >= totals_.rows) {
            readsSinceCheck_ = 0;
            LQ_CHECK_INVARIANT(Mismatch());
        }
    }
    out = totals_;
    return true;
}

std::string ItemTotalsCache::Mismatch() const {
    if (!valid_) return {};
    // A second cache, filled by its own scan; a table missing a column or a failed scan yields no
    // report.
    ItemTotalsCache fresh(db_);
    if (!fresh.BeginFill()) return {};
    // Named as the check's own in a trace of the statements.
    const SqlResult r = db_.Scan("SELECT irng_2, igansw FROM items2 /* the totals' check */;",
                                 [&fresh](const ScanRow& row) { fresh.FillRow(row.Value(0), row.Value(1)); });
    fresh.EndFill(r.ok());
    if (!r.ok()) return {};  // nothing to compare with
    const ItemTotals& a = totals_;
    const ItemTotals& b = fresh.totals_;
    std::string what;
    auto differs = [&what](const char* name, long long kept, long long counted) {
        if (kept != counted)
            what += std::string(what.empty() ? "" : "; ") + "item totals: " + name + " " + std::to_string(kept) +
                    ", counted " + std::to_string(counted);
    };
    differs("rows", a.rows, b.rows);
    differs("sum of irng_2", a.irng2Sum, b.irng2Sum);
    differs("irng_2 values", a.irng2Values, b.irng2Values);
    differs("odd values", oddValues_, fresh.oddValues_);
    // The maps are compared whole, and only the fact that they differ is reported.
    if (a.gansw != b.gansw) what += std::string(what.empty() ? "" : "; ") + "item totals: the igansw counts differ";
    return what;
}

}  // namespace lq
