#pragma once
// The learning core's benchmark database on disk: N sentences (10 words each from a vocabulary of
// 20,000) over a few modules, 16,640 score-history rows and 20,000 words in the statistics, in a
// folder under /tmp that goes with it. Each size is made once per process (Data).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "core/Database.h"
#include "core/LessonCaches.h"
#include "core/SqlText.h"
#include "platform/DateTime.h"
#include "tests/support/RawConnection.h"

namespace lq::bench {

inline constexpr int kSentences = 50000;  // the size of the benchmarks without an argument
inline constexpr int kHistoryRows = 16640;
inline constexpr int kWords = 20000;

inline std::string VocabularyWord(int k) {
    std::string w;
    do {
        w.push_back(static_cast<char>('a' + k % 26));
        k /= 26;
    } while (k > 0);
    return w + "x";
}

struct Fixture {
    int sentences;
    std::string dir;
    lq::Database db;
    lq::DateTime now = 0;
    bool ok = false;

    int modules;

    // `modules` modules, the sentences spread over them at random. `deselectedFront`: every module
    // but the last deselected, and the last one's sentences moved behind all the others in the
    // queue (as when newer imports, at the front, are put aside), and the learner back after a
    // month, so that half of the queue is due.
    explicit Fixture(int n, int moduleCount = 2, bool deselectedFront = false) : sentences(n), modules(moduleCount) {
        char tmpl[] = "/tmp/lqbench-core-XXXXXX";
        dir = mkdtemp(tmpl);
        lq::CivilTime t;
        t.year = 2024;
        t.month = 6;
        t.day = 1;
        t.hour = 12;
        now = lq::EncodeDateTime(t);
        ok = db.Open(dir + "/QV_01.db").ok() && Fill();
        if (ok && deselectedFront)
            ok = db.Exec(lq::Sql("UPDATE sounds SET isigns=0 WHERE ididnt<%i;", modules)).ok() &&
                 db.Exec(lq::Sql("UPDATE items2 SET iplace=iplace+10000000 WHERE isound=%i;", modules)).ok();
        if (deselectedFront) now += 30.0;
        // LQ_BENCH_STATEMENTS=1 measures the step with its statements as they stand (no totals,
        // no seeking forms), for comparison on the same machine.
        const char* statements = getenv("LQ_BENCH_STATEMENTS");
        if (ok && statements && *statements == '1') lq::LessonCaches::SetEnabled(db, false);
    }
    ~Fixture() {
        db.Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    bool Fill() {
        std::mt19937 gen(42);
        sqlite3* h = lq::test::RawHandle(db);
        if (!db.Exec("BEGIN;").ok()) return false;
        for (int m = 0; m < modules; ++m)
            db.Exec(lq::Sql("INSERT INTO sounds (isigns, icodes, sfname) values(1, 0, '%c.mp3');", 'a' + m));
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, dtansw, "
                           "dtansn, iplace, isntbf, isntaf, strbef, stract, straft, strtrn, strind, ipicnm, ipic_1, "
                           "ipic_2, ipic_3, ipic_4, ipic_5) values(?1, 0, 0, 1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, -1, -1, "
                           "'', ?9, '', '', '0', 0, 0, 0, 0, 0, 0);",
                           -1, &s, nullptr);
        // As a schedule leaves them: the queue runs from the sentences due now (the first few
        // percent) to those due in two months, and the better known a sentence, the further back.
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (int i = 0; i < sentences; ++i) {
            const double rank = static_cast<double>(i) / sentences;
            const int good = std::clamp(static_cast<int>(rank * 20 + 3 * noise(gen)), 0, 19);
            std::string text;
            for (int w = 0; w < 10; ++w) {
                if (w) text += ' ';
                text += VocabularyWord(static_cast<int>(gen() % kWords));
            }
            text += '.';
            const double due = now - 2.0 + 60.0 * rank + noise(gen);
            const std::string answered = lq::DateText(now - 10.0);
            const std::string dueText = lq::DateText(due);
            sqlite3_reset(s);
            sqlite3_bind_int(s, 1, 1 + static_cast<int>(gen() % static_cast<unsigned>(modules)));
            sqlite3_bind_int(s, 2, good > 5 ? 5 : good);
            sqlite3_bind_int(s, 3, good >= 12 ? static_cast<int>(gen() % 900) : 10);
            sqlite3_bind_int(s, 4, good + 1);
            sqlite3_bind_int(s, 5, good);
            sqlite3_bind_text(s, 6, answered.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 7, dueText.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 8, 10 * i - 250000);
            sqlite3_bind_text(s, 9, text.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE) return false;
        }
        sqlite3_finalize(s);
        // One history row about every 40 minutes up to now, the score slowly rising.
        sqlite3_prepare_v2(h, "INSERT INTO answcn (glrang, isentn, dtdate, glansn) values(?1, ?3, ?2, '12.00000');",
                           -1, &s, nullptr);
        for (int i = 0; i < kHistoryRows; ++i) {
            const std::string when = lq::DateText(now - (kHistoryRows - i) * (40.0 / 1440.0));
            const std::string score = std::to_string(10.0 + i * 0.001);
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, score.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, when.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 3, sentences);
            if (sqlite3_step(s) != SQLITE_DONE) return false;
        }
        sqlite3_finalize(s);
        sqlite3_prepare_v2(h, "INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(?1, 0, ?2, ?3);", -1, &s,
                           nullptr);
        for (int k = 0; k < kWords; ++k) {
            const std::string w = VocabularyWord(k);
            sqlite3_reset(s);
            sqlite3_bind_int(s, 1, 25);
            sqlite3_bind_int(s, 2, k % 7 == 0 ? 1 : 0);
            sqlite3_bind_text(s, 3, w.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE) return false;
        }
        sqlite3_finalize(s);
        return db.Exec("COMMIT;").ok();
    }
};

inline Fixture& Data(int sentences = kSentences, int modules = 2, bool deselectedFront = false) {
    static std::map<std::tuple<int, int, bool>, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& f = fixtures[{sentences, modules, deselectedFront}];
    if (!f) f = std::make_unique<Fixture>(sentences, modules, deselectedFront);
    return *f;
}

}  // namespace lq::bench
