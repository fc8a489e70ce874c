/*
 * Sets up what the module tests run against: a program folder in a temporary directory with Data/
 * and an open QV_01.db, copies of the unit07 fixture module, hand-built .pos bytes, and pipes,
 * /dev/zero links, folders or sparse files put where a module file belongs. ProgramFolder owns the
 * directory and the database, and the other helpers work on its Data/ paths. PlayFirstSentence
 * follows the learner's path for the lowest item id: it builds that item's sound, then loads its
 * pictures. PipeWatch keeps opening the given pipes for writing on its own thread until it is
 * destroyed.
 */
#include "tests/modules/ModuleTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "pages/Pictures.h"
#include "platform/Cp1251.h"
#include "sound/SoundBuilder.h"
#include "sound/WaveImage.h"

namespace lq::test {

std::string Cp(const char* utf8) { return ToCp1251(QString::fromUtf8(utf8)); }

std::string FixtureDir() { return SourceDir() + "/tests/modules/fixtures"; }
std::string DemoDir() { return SourceDir() + "/Data"; }

std::string MakePos(int32_t n, const std::vector<PosEntry>& entries, bool pictures) {
    // With pictures, the buffer also holds a table that starts at byte 6004, with 12 bytes for
    // each entry. Without pictures, it holds only the 4-byte N and the 12-byte records, so two
    // entries give 4 + 24 = 28 bytes.
    std::string b(pictures ? 6004 + 12 * entries.size() : 4 + 12 * entries.size(), '\0');
    // Writes the low `bytes` bytes of v at offset `at`, least significant byte first, so every
    // field comes out little-endian.
    auto put = [&b](size_t at, uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    put(0, static_cast<uint32_t>(n), 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        put(4 + 12 * i, static_cast<uint32_t>(entries[i].flag), 4);
        put(8 + 12 * i, static_cast<uint32_t>(entries[i].start), 4);
        put(12 + 12 * i, static_cast<uint32_t>(entries[i].end), 4);
        if (pictures) {
            // Each entry has six 2-byte picture numbers. The cast to uint16_t keeps the low
            // two's-complement bytes of a negative number.
            for (int k = 0; k < 6; ++k)
                put(6004 + 12 * i + 2 * k, static_cast<uint16_t>(entries[i].pictures[k]), 2);
        }
    }
    return b;
}

ProgramFolder::ProgramFolder() {
    // Data/ must exist before any fixture copy or Write lands there. The database file sits next
    // to Data/, not inside it.
    std::filesystem::create_directories(dir_.Path() + "/Data");
    const SqlResult opened = db_.Open(dir_.Path() + "/QV_01.db");
    if (!opened.ok()) throw std::runtime_error("cannot open the database: " + opened.message);
}

void ProgramFolder::AddFixtureModule(const std::string& base, const std::string& skipExtension) const {
    // Copies unit07.<ext> to <base>.<ext> for each extension, overwriting any file already there.
    // Skipping one extension lets a test see a module that lacks that file.
    for (const char* ext : {"txt", "txr", "mp3", "pos", "ims"}) {
        if (skipExtension == ext) continue;
        std::filesystem::copy_file(FixtureDir() + "/unit07." + ext, DataFile(base + "." + ext),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

void ProgramFolder::Remove(const std::string& dataName) const { std::filesystem::remove(DataFile(dataName)); }

long long ProgramFolder::Count(const char* table) const {
    // The value stays -1 when the query gives no row or a NULL, so a failed query can be told
    // apart from an empty table.
    long long n = -1;
    db_.Query(std::string("SELECT count(*) FROM ") + table + ";",
              [&n](int, char** v, char**) { n = v[0] ? std::stoll(v[0]) : -1; });
    return n;
}

std::vector<std::vector<std::string>> ProgramFolder::Rows(const char* table) const {
    std::vector<std::vector<std::string>> rows;
    // Ordering by ididnt makes results comparable across runs, so `table` must have that column.
    // NULLs become "<NULL>" so they differ from empty text.
    db_.Query(std::string("SELECT * FROM ") + table + " ORDER BY ididnt;", [&rows](int n, char** v, char**) {
        std::vector<std::string> row;
        for (int i = 0; i < n; ++i) row.emplace_back(v[i] ? v[i] : "<NULL>");
        rows.push_back(std::move(row));
    });
    return rows;
}

FirstSentence PlayFirstSentence(ProgramFolder& folder) {
    FirstSentence played;
    AppFixture app(&folder.Db(), folder.Dir());
    LearnState& state = app.state;
    // On an empty table, min(ididnt) is NULL, which gives id -1 and count 0. The early return then
    // leaves every field of the result at zero.
    folder.Db().Query("SELECT min(ididnt), count(*) FROM items2;", [&state](int, char** v, char**) {
        state.CurrentItemId = v[0] ? std::atoi(v[0]) : -1;
        state.ItemCount = v[1] ? std::atoi(v[1]) : 0;
    });
    if (state.ItemCount < 1) return played;

    const std::atomic<float> addTime{0.0f};
    SoundBuilder builder(folder.Db(), addTime, folder.Dir());
    SoundBuffer sound;
    builder.BuildItemWave(sound, state.CurrentItemId);
    // An image no longer than the WAVE header holds no samples, so it counts as no sound (0).
    played.waveBytes = sound.ImageBytes() > kWaveHeaderBytes ? sound.ImageBytes() : 0;
    played.durationMs = sound.DurationMs;

    SentencePictures pictures;
    // The pictures load through the fixture built on the same database and folder that the sound
    // builder used.
    LoadItemImages(app.ctx, pictures);
    played.pictures = pictures.Count;
    return played;
}

const char* HostileKindName(HostileKind kind) {
    switch (kind) {
        case HostileKind::NamedPipe: return "named pipe";
        case HostileKind::LinkToDevZero: return "link to /dev/zero";
        case HostileKind::Folder: return "folder";
        case HostileKind::Oversized: return "oversized file";
    }
    return "?";
}

void MakeHostile(const ProgramFolder& folder, const std::string& name, HostileKind kind, uint64_t size) {
    const std::string path = folder.DataFile(name);
    // Oversized keeps the existing bytes. truncate only lengthens the file here, so the file must
    // already exist, and the added zero bytes are sparse.
    if (kind == HostileKind::Oversized) {
        if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("cannot stretch " + path);
        return;
    }
    // Whatever was at the path is removed first, because mkfifo, symlink and create_directory all
    // fail on a name that already exists.
    std::filesystem::remove_all(path);
    bool made = true;
    switch (kind) {
        case HostileKind::NamedPipe: made = mkfifo(path.c_str(), 0644) == 0; break;
        case HostileKind::LinkToDevZero: made = symlink("/dev/zero", path.c_str()) == 0; break;
        case HostileKind::Folder: made = std::filesystem::create_directory(path); break;
        case HostileKind::Oversized: break;
    }
    if (!made) throw std::runtime_error(std::string("cannot make a ") + HostileKindName(kind) + " at " + path);
}

PipeWatch::PipeWatch(std::vector<std::string> pipes) : pipes_(std::move(pipes)) {
    // The thread tries each pipe about every 5 ms until stop_ is set. Each non-blocking write open
    // that succeeds is counted in opened_ and closed at once.
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            for (const std::string& p : pipes_) {
                // Succeeds only while a reader has the pipe open; closing it gives that reader the
                // end of the file.
                const int fd = open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++opened_;
                    close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

PipeWatch::~PipeWatch() {
    // stop_ must be set before join, or the thread would never leave its loop and join would wait
    // for ever.
    stop_ = true;
    thread_.join();
}

}  // namespace lq::test
