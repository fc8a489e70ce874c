#include "core/CacheSupport.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/Database.h"
#include "core/SqlText.h"

namespace lq {
namespace {

// Eight bytes read from memory as the first one the lowest.
uint64_t Little(uint64_t x) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(x);
    return x;
}

}  // namespace

bool DateKey(const unsigned char* text, int bytes, long long& key) {
    if (bytes != 19) return false;
    // Eight bytes at a time ("yyyy-mm-", "dd hh:nn", and "hh:nn:ss" again from byte 11): the
    // separators as they must be, and each digit's byte between '0' and '9' (its high half 3, and
    // still 3 with 6 added to it).
    struct Part {
        int at;
        uint64_t digits;     // 0xFF at each digit's byte
        uint64_t separators; // the separators' bytes where `digits` has none
    };
    static constexpr Part kParts[] = {
        {0, 0x00FFFF00FFFFFFFFULL, 0x2D00002D00000000ULL},   // "yyyy-mm-"
        {8, 0xFFFF00FFFF00FFFFULL, 0x00003A0000200000ULL},   // "dd hh:nn"
        {11, 0xFFFF00FFFF00FFFFULL, 0x00003A00003A0000ULL},  // "hh:nn:ss"
    };
    for (const Part& p : kParts) {
        uint64_t x;
        std::memcpy(&x, text + p.at, 8);
        x = Little(x);
        const uint64_t high = p.digits & 0xF0F0F0F0F0F0F0F0ULL;
        const uint64_t threes = p.digits & 0x3030303030303030ULL;
        if ((x & ~p.digits) != p.separators || (x & high) != threes ||
            ((x + (p.digits & 0x0606060606060606ULL)) & high) != threes)
            return false;
    }
    auto two = [text](int i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
    key = ((((two(0) * 100LL + two(2)) * 100 + two(5)) * 100 + two(8)) * 100 + two(11)) * 10000 + two(14) * 100 +
          two(17);
    return true;
}

bool DateKey(const std::string& text, long long& key) {
    return DateKey(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), key);
}

std::string DateKeyText(long long key) {
    const long long second = key % 100, minute = key / 100 % 100, hour = key / 10000 % 100;
    const long long day = key / 1000000 % 100, month = key / 100000000 % 100, year = key / 10000000000;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day, hour, minute, second);
    return text;
}

bool ColumnIndexes(const Database& db, const char* table, std::initializer_list<std::pair<const char*, int*>> columns) {
    for (const auto& column : columns) *column.second = -1;
    const SqlResult r = db.Scan(Sql("PRAGMA table_info(%Q);", table).c_str(), [&](const ScanRow& row) {
        const std::string name(row.Text(1));
        for (const auto& [wanted, index] : columns)
            if (sqlite3_stricmp(name.c_str(), wanted) == 0) *index = static_cast<int>(row.Int(0));
    });
    if (!r.ok()) return false;
    for (const auto& column : columns)
        if (*column.second < 0) return false;
    return true;
}

}  // namespace lq
