#include "core/DueQueue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "core/CacheSupport.h"
#include "core/Database.h"
#include "core/Invariant.h"

namespace lq {
namespace {

constexpr long long kAlways = LLONG_MIN;       // a number: before every text, so always due
constexpr long long kNever = LLONG_MAX;        // NULL (never before a text) or a blob (always after)
constexpr long long kOddText = LLONG_MAX - 1;  // a text that is not a date text (see oddRows_)
constexpr size_t kBlockRows = 512;             // a block's rows after a fill; split at twice that

template <typename A, typename B>
bool Before(const A& a, const B& b) {
    return a.iplace < b.iplace || (a.iplace == b.iplace && a.id < b.id);
}

// Before() as a type, which the sorts inline (a function pointer they call).
struct InQueueOrder {
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return Before(a, b);
    }
};

}  // namespace

void DueQueue::OnRowChange(const RowChange& change) {
    if (!valid_ || !change.Is("items2")) return;
    sqlite3_value* dtansn = nullptr;
    sqlite3_value* isound = nullptr;
    sqlite3_value* iplace = nullptr;
    Row before, after;
    const bool insert = change.What() == RowChange::Kind::Insert;
    const bool remove = change.What() == RowChange::Kind::Delete;
    if (!insert) {
        if (!change.Old(dtansnColumn_, dtansn) || !change.Old(isoundColumn_, isound) ||
            !change.Old(iplaceColumn_, iplace)) {
            valid_ = false;
            return;
        }
        before = Read(dtansn, isound, iplace, change.OldKey());
    }
    if (!remove) {
        if (!change.New(dtansnColumn_, dtansn) || !change.New(isoundColumn_, isound) ||
            !change.New(iplaceColumn_, iplace)) {
            valid_ = false;
            return;
        }
        after = Read(dtansn, isound, iplace, change.NewKey());
    }
    if (!insert && !remove && before == after) return;  // another column changed
    if (!insert && !Remove(before)) {
        valid_ = false;
        return;
    }
    if (!remove) Add(after);
}

DueQueue::Row DueQueue::Read(sqlite3_value* dtansn, sqlite3_value* isound, sqlite3_value* iplace,
                             long long rowid) const {
    Row row;
    row.id = rowid;
    row.moduleKnown = sqlite3_value_type(isound) == SQLITE_INTEGER;
    row.isound = row.moduleKnown ? sqlite3_value_int64(isound) : 0;
    row.placeKnown = sqlite3_value_type(iplace) == SQLITE_INTEGER;
    row.iplace = row.placeKnown ? sqlite3_value_int64(iplace) : 0;
    switch (sqlite3_value_type(dtansn)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: row.due = kAlways; break;
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_value_text(dtansn);
            const int bytes = sqlite3_value_bytes(dtansn);
            if (!DateKey(text, bytes, row.due)) {
                row.due = kOddText;
                row.oddText.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
            }
            break;
        }
        default: row.due = kNever; break;
    }
    return row;
}

void DueQueue::Add(const Row& row) {
    if (!row.moduleKnown) return;  // never one of the selected modules
    if (!row.placeKnown || row.due == kOddText) oddRows_[row.id] = row;
    if (!row.placeKnown) return;
    const Entry entry{row.iplace, row.id, row.due};
    ModuleQueue& queue = modules_[row.isound];
    if (queue.empty()) {
        queue.push_back(Block{{entry}, entry.due});
        return;
    }
    // The last block that starts before the row (the first one when none does).
    auto block = std::upper_bound(queue.begin(), queue.end(), entry,
                                  [](const Entry& e, const Block& b) { return Before(e, b.rows.front()); });
    if (block != queue.begin()) --block;
    std::vector<Entry>& rows = block->rows;
    rows.insert(std::lower_bound(rows.begin(), rows.end(), entry, InQueueOrder()), entry);
    block->earliest = std::min(block->earliest, entry.due);
    // The block with its new row, and the order between it and the next one.
    LQ_CHECK_INVARIANT(UnsoundBlock(queue, block));
    LQ_CHECK_INVARIANT(block + 1 == queue.end() ? std::string() : UnsoundBlock(queue, block + 1));
    if (rows.size() <= 2 * kBlockRows) return;
    Block tail;
    tail.rows.assign(rows.begin() + kBlockRows, rows.end());
    rows.resize(kBlockRows);
    auto earliest = [](const std::vector<Entry>& r) {
        long long e = kNever;
        for (const Entry& x : r) e = std::min(e, x.due);
        return e;
    };
    block->earliest = earliest(rows);
    tail.earliest = earliest(tail.rows);
    [[maybe_unused]] const auto next = queue.insert(block + 1, std::move(tail));
    LQ_CHECK_INVARIANT(UnsoundBlock(queue, next - 1));
    LQ_CHECK_INVARIANT(UnsoundBlock(queue, next));
}

bool DueQueue::Remove(const Row& row) {
    if (!row.moduleKnown) return true;
    if (!row.placeKnown || row.due == kOddText) oddRows_.erase(row.id);
    if (!row.placeKnown) return true;
    const Entry entry{row.iplace, row.id, row.due};
    const auto module = modules_.find(row.isound);
    if (module == modules_.end()) return false;
    ModuleQueue& queue = module->second;
    auto block = std::upper_bound(queue.begin(), queue.end(), entry,
                                  [](const Entry& e, const Block& b) { return Before(e, b.rows.front()); });
    if (block == queue.begin()) return false;
    --block;
    std::vector<Entry>& rows = block->rows;
    const auto at = std::lower_bound(rows.begin(), rows.end(), entry, InQueueOrder());
    if (at == rows.end() || at->id != entry.id || at->iplace != entry.iplace) return false;
    rows.erase(at);
    if (rows.empty()) {
        // An empty block would stop the walks of FirstDue, which look at each block's first row.
        [[maybe_unused]] const auto next = queue.erase(block);
        if (queue.empty())
            modules_.erase(module);
        else
            LQ_CHECK_INVARIANT(next == queue.end() ? std::string() : UnsoundBlock(queue, next));
        return true;
    }
    if (entry.due == block->earliest) {
        block->earliest = kNever;
        for (const Entry& e : rows) block->earliest = std::min(block->earliest, e.due);
    }
    LQ_CHECK_INVARIANT(UnsoundBlock(queue, block));
    return true;
}

void DueQueue::Clear() {
    modules_.clear();
    oddRows_.clear();
}

bool DueQueue::BeginFill() {
    valid_ = false;
    Clear();
    scanned_.clear();
    lastScanned_ = 0;
    return ColumnIndexes(db_, "items2",
                         {{"dtansn", &dtansnColumn_}, {"isound", &isoundColumn_}, {"iplace", &iplaceColumn_}});
}

void DueQueue::FillRow(sqlite3_value* dtansn, sqlite3_value* isound, sqlite3_value* iplace, long long rowid) {
    // Read() in short for the common row: integer module and place, a date text or a number.
    if (sqlite3_value_type(isound) != SQLITE_INTEGER) return;  // never one of the selected modules
    long long due = kNever;
    bool odd = sqlite3_value_type(iplace) != SQLITE_INTEGER;
    switch (sqlite3_value_type(dtansn)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: due = kAlways; break;
        case SQLITE_TEXT:
            // The text's bytes as stored, without the copy that sqlite3_value_text makes to end
            // them with a NUL (in a file of another encoding they are no date text, and Read()
            // takes the text as text).
            odd |= !DateKey(static_cast<const unsigned char*>(sqlite3_value_blob(dtansn)), sqlite3_value_bytes(dtansn),
                            due);
            break;
        default: break;
    }
    if (odd) {
        const Row row = Read(dtansn, isound, iplace, rowid);
        if (!row.placeKnown || row.due == kOddText) oddRows_[row.id] = row;
        if (!row.placeKnown) return;
        due = row.due;
    }
    const long long module = sqlite3_value_int64(isound);
    if (lastScanned_ >= scanned_.size() || scanned_[lastScanned_].module != module) {
        lastScanned_ = static_cast<size_t>(
            std::find_if(scanned_.begin(), scanned_.end(), [module](const Scanned& m) { return m.module == module; }) -
            scanned_.begin());
        if (lastScanned_ == scanned_.size()) {
            const long long place = sqlite3_value_int64(iplace);
            scanned_.push_back(Scanned{module, {}, true, true, 0, place, place, rowid, rowid});
        }
    }
    Scanned& m = scanned_[lastScanned_];
    const Entry entry{sqlite3_value_int64(iplace), rowid, due};
    m.minPlace = std::min(m.minPlace, entry.iplace);
    m.maxPlace = std::max(m.maxPlace, entry.iplace);
    m.minId = std::min(m.minId, entry.id);
    m.maxId = std::max(m.maxId, entry.id);
    if (!m.blocks.empty()) {
        const Entry& last = m.blocks.back().rows.back();
        m.sorted = m.sorted && Before(last, entry);
        m.idsRising = m.idsRising && last.id < entry.id;
    }
    if (m.blocks.empty() || m.blocks.back().rows.size() == kBlockRows) {
        m.blocks.emplace_back();
        m.blocks.back().rows.reserve(kBlockRows);
        m.blocks.back().earliest = kNever;
    }
    Block& block = m.blocks.back();
    block.rows.push_back(entry);
    block.earliest = std::min(block.earliest, due);
    ++m.rows;
}

void DueQueue::EndFill(bool ok) {
    valid_ = ok;
    if (!ok) {
        Clear();
        scanned_.clear();
        return;
    }
    // Each module's blocks as they are when its rows came in queue order; else its rows sorted
    // and cut into blocks again.
    for (Scanned& m : scanned_) {
        ModuleQueue& queue = modules_[m.module];
        if (m.sorted) {
            queue = std::move(m.blocks);
            continue;
        }
        SortScanned(m, queue);
    }
    scanned_.clear();
    scanned_.shrink_to_fit();
    LQ_CHECK_INVARIANT(Unsound());
}

void DueQueue::SortScanned(Scanned& m, ModuleQueue& queue) {
    const size_t n = m.rows;
    // The rows in queue order, `at(i)` the i-th, cut into blocks.
    auto cut = [&queue, n](auto at) {
        queue.reserve((n + kBlockRows - 1) / kBlockRows);
        for (size_t start = 0; start < n; start += kBlockRows) {
            const size_t end = std::min(n, start + kBlockRows);
            Block block;
            block.rows.reserve(end - start);
            block.earliest = kNever;
            for (size_t i = start; i < end; ++i) {
                block.rows.push_back(at(i));
                block.earliest = std::min(block.earliest, block.rows.back().due);
            }
            queue.push_back(std::move(block));
        }
    };
    const auto span = [](long long lo, long long hi) {
        return static_cast<unsigned long long>(hi) - static_cast<unsigned long long>(lo);
    };
    const int idBits = std::bit_width(span(m.minId, m.maxId));
    const int bits = std::bit_width(span(m.minPlace, m.maxPlace)) + idBits;
    if (n < 4096 || n >= UINT32_MAX || bits >= 64) {
        std::vector<Entry> rows;
        rows.reserve(n);
        for (Block& block : m.blocks) {
            rows.insert(rows.end(), block.rows.begin(), block.rows.end());
            std::vector<Entry>().swap(block.rows);
        }
        ModuleQueue().swap(m.blocks);
        std::sort(rows.begin(), rows.end(), InQueueOrder());
        cut([&rows](size_t i) { return rows[i]; });
        return;
    }
    // A least-significant-digit radix sort, 12 bits a pass, of the rows' keys with their due
    // times: a key is the place and the id less their smallest, packed into as few bits as they
    // span, and gives both back. The sort is stable, so when the rows came in the order of their
    // ids (a scan in rowid order) the place's bits alone are sorted (24 for a million rows: two
    // passes). Passes whose digit every key shares are skipped.
    struct Keyed {
        unsigned long long key;
        long long due;
    };
    constexpr int kDigitBits = 12;
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    const int low = m.idsRising ? idBits : 0;
    const int passes = (bits - low + kDigitBits - 1) / kDigitBits;
    const auto digit = [low](unsigned long long key, int pass) {
        return static_cast<size_t>(key >> (low + kDigitBits * pass)) & (kDigits - 1);
    };
    auto keys = std::make_unique_for_overwrite<Keyed[]>(n);
    auto buffer = std::make_unique_for_overwrite<Keyed[]>(n);
    std::vector<std::array<uint32_t, kDigits>> counts(static_cast<size_t>(passes));
    for (auto& c : counts) c.fill(0);
    size_t i = 0;
    for (Block& block : m.blocks) {
        for (const Entry& e : block.rows) {
            const unsigned long long key = span(m.minPlace, e.iplace) << idBits | span(m.minId, e.id);
            keys[i++] = Keyed{key, e.due};
            for (int d = 0; d < passes; ++d) ++counts[static_cast<size_t>(d)][digit(key, d)];
        }
        std::vector<Entry>().swap(block.rows);
    }
    ModuleQueue().swap(m.blocks);
    Keyed* from = keys.get();
    Keyed* to = buffer.get();
    for (int d = 0; d < passes; ++d) {
        std::array<uint32_t, kDigits>& count = counts[static_cast<size_t>(d)];
        if (count[digit(from[0].key, d)] == n) continue;
        uint32_t start = 0;
        for (uint32_t& c : count) start += std::exchange(c, start);
        for (size_t k = 0; k < n; ++k) to[count[digit(from[k].key, d)]++] = from[k];
        std::swap(from, to);
    }
    const unsigned long long idMask = (1ULL << idBits) - 1;
    const auto base = [](long long lo, unsigned long long offset) {
        return static_cast<long long>(static_cast<unsigned long long>(lo) + offset);
    };
    cut([&](size_t k) {
        return Entry{base(m.minPlace, from[k].key >> idBits), base(m.minId, from[k].key & idMask), from[k].due};
    });
}

std::string DueQueue::UnsoundBlock(const ModuleQueue& queue, ModuleQueue::const_iterator block) {
    const std::vector<Entry>& rows = block->rows;
    if (rows.empty()) return "due queue: an empty block";
    long long earliest = kNever;
    for (size_t i = 0; i < rows.size(); ++i) {
        earliest = std::min(earliest, rows[i].due);
        if (i > 0 && !Before(rows[i - 1], rows[i]))
            return "due queue: the rows of a block out of queue order at id " + std::to_string(rows[i].id);
    }
    if (earliest != block->earliest)
        return "due queue: a block's earliest due " + std::to_string(block->earliest) + ", its rows' " +
               std::to_string(earliest);
    if (block != queue.begin() && !std::prev(block)->rows.empty() && !Before(std::prev(block)->rows.back(), rows.front()))
        return "due queue: blocks out of queue order at id " + std::to_string(rows.front().id);
    return {};
}

std::string DueQueue::Unsound() const {
    for (const auto& [module, queue] : modules_) {
        if (queue.empty()) return "due queue: module " + std::to_string(module) + " without blocks";
        for (auto block = queue.begin(); block != queue.end(); ++block) {
            std::string what = UnsoundBlock(queue, block);
            if (!what.empty()) return what + " (module " + std::to_string(module) + ")";
        }
    }
    return {};
}

bool DueQueue::FirstDue(const std::string& now, long long exclude, const std::vector<long long>& modules,
                        long long& id) {
    return First(&now, exclude, modules, id);
}

bool DueQueue::FirstQueued(long long exclude, const std::vector<long long>& modules, long long& id) {
    return First(nullptr, exclude, modules, id);
}

bool DueQueue::First(const std::string* now, long long exclude, const std::vector<long long>& modules,
                     long long& id) {
    long long nowKey = kNever;
    if (now && !DateKey(*now, nowKey)) return false;
    if (!valid_) return false;
    // Without `now` every row counts; kOddText rows are never due here (oddRows_ tells).
    auto counts = [&](long long due) { return !now || due < nowKey; };
    const Entry* best = nullptr;
    for (long long module : modules) {
        const auto queue = modules_.find(module);
        if (queue == modules_.end()) continue;
        const Entry* found = nullptr;
        for (const Block& block : queue->second) {
            if (best && !Before(block.rows.front(), *best)) break;  // all of this module after it
            if (!counts(block.earliest)) continue;
            for (const Entry& e : block.rows)
                if (e.id != exclude && counts(e.due)) {
                    found = &e;
                    break;
                }
            if (found) break;
        }
        if (found && (!best || Before(*found, *best))) best = found;
    }
    long long place = best ? best->iplace : 0;
    id = best ? best->id : -1;
    for (const auto& [rowid, row] : oddRows_) {
        if (rowid == exclude || std::find(modules.begin(), modules.end(), row.isound) == modules.end()) continue;
        if (now && !(row.due == kOddText ? row.oddText < *now : row.due < nowKey)) continue;
        if (!row.placeKnown) return false;  // where it stands among the integers is the engine's
        if (id < 0 || Before(row, Entry{place, id, 0})) {
            id = rowid;
            place = row.iplace;
        }
    }
    return true;
}

}  // namespace lq
