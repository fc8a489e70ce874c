// Damaged spots in recordings of lame, twolame and ffmpeg, made at run time from a fixed seed: junk
// (with and without sync bytes) or zeros put in, zeros written over frames, a frame cut short. The
// damaged file's table holds the recording's frames but those whose header the damage took and
// those that start inside the bytes of the frame before the break; every sentence before, across
// and after the spot has its whole length and, but for the frames at the spot, the samples of the
// same frames in the whole recording's decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "sound/Mp3IndexCache.h"
#include "sound/Mp3Reader.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TempDir.h"

namespace lq {
namespace {

enum class Kind { Junk, JunkWithoutSync, Zeros, ZerosOver, Cut };
const char* Name(Kind k) {
    switch (k) {
        case Kind::Junk: return "junk";
        case Kind::JunkWithoutSync: return "junk without 0xFF";
        case Kind::Zeros: return "zeros";
        case Kind::ZerosOver: return "zeros written over";
        case Kind::Cut: return "frame cut short";
    }
    return "";
}

// One damaged spot: `length` bytes put in at `at`, written over from `at` on, or cut out from `at`.
struct Damage {
    Kind kind;
    int64_t at, length;

    bool Inserts() const { return kind == Kind::Junk || kind == Kind::JunkWithoutSync || kind == Kind::Zeros; }
    // The recording's offset of a byte of the damaged file; -1 for a byte put in.
    int64_t ToRecording(int64_t pos) const {
        if (pos < at) return pos;
        if (Inserts()) return pos < at + length ? -1 : pos - length;
        return kind == Kind::Cut ? pos + length : pos;
    }
    // The damaged file's offset of a byte of the recording; -1 for a byte cut out.
    int64_t ToDamaged(int64_t pos) const {
        if (pos < at) return pos;
        if (Inserts()) return pos + length;
        if (kind == Kind::Cut) return pos < at + length ? -1 : pos - length;
        return pos;
    }
    // Whether the four header bytes at the recording's offset `pos` are still there as they were.
    bool KeepsHeader(int64_t pos) const {
        if (Inserts()) return pos >= at || pos + 4 <= at;
        return pos + 4 <= at || pos >= at + length;
    }
    // Where the damaged bytes end in the damaged file.
    int64_t EndInDamaged() const { return kind == Kind::Cut ? at : at + length; }

    std::vector<uint8_t> Apply(const std::vector<uint8_t>& bytes, std::mt19937& random) const {
        std::vector<uint8_t> out(bytes.begin(), bytes.begin() + at);
        std::vector<uint8_t> put(static_cast<size_t>(length), 0);
        if (kind == Kind::Junk)
            for (auto& b : put) b = static_cast<uint8_t>(random());
        if (kind == Kind::JunkWithoutSync)
            for (auto& b : put) b = static_cast<uint8_t>(random() % 255);
        if (kind != Kind::Cut) out.insert(out.end(), put.begin(), put.end());
        const int64_t rest = Inserts() ? at : at + length;
        out.insert(out.end(), bytes.begin() + rest, bytes.end());
        return out;
    }
};

struct Recording {
    const char* name;
    bool nearlyExact;  // a rare value 1 apart where a decode starts elsewhere than the whole file's
};

// The length of the frame at `p` with its padding byte, as the chain counts it.
int64_t FrameBytes(const uint8_t* p) {
    Mp3FrameHeader h;
    EXPECT_TRUE(ParseMp3FrameHeader(p, h));
    return static_cast<int64_t>(h.Length()) + h.Padding;
}

class Mp3Damage : public testing::TestWithParam<Recording> {
protected:
    void SetUp() override { Mp3IndexCache::Shared().Clear(); }
};

TEST_P(Mp3Damage, SentencesBeforeAcrossAndAfterASpotKeepTheirLengthAndSound) {
    const std::string path = test::SoundFixture(GetParam().name);
    const std::vector<uint8_t> recording = test::ReadBytes(path);
    const test::FullDecode whole = test::DecodeWholeFile(path);
    TMyPlayer0802 reader;
    ASSERT_TRUE(reader.Open(path));
    const std::vector<uint32_t> frames = reader.FrameTable();
    reader.Close();
    std::map<int64_t, int> frameAt;
    for (size_t i = 0; i < frames.size(); ++i) frameAt[frames[i]] = static_cast<int>(i);
    const size_t frameBytes = whole.frames[0].size();
    const int count = static_cast<int>(frames.size());

    test::TempDir dir;
    std::mt19937 random(20240611u + static_cast<unsigned>(count));
    const auto below = [&](int64_t n) { return static_cast<int64_t>(random() % static_cast<uint64_t>(n)); };
    size_t compared = 0, differing = 0;
    for (int round = 0; round < 30; ++round) {
        const Kind kind = static_cast<Kind>(round % 5);
        const int k = 12 + static_cast<int>(below(count - 40));
        const int64_t frameLength = frames[k + 1] - frames[k];
        Damage d{kind, frames[k] + below(frameLength), 0};
        if (kind == Kind::Cut) {
            d.at = std::max<int64_t>(d.at, frames[k] + 1);
            d.length = frames[k + 1] - d.at;
        } else {
            d.length = 1 + below(round % 3 == 0 ? 4096 : 600);
            if (kind == Kind::ZerosOver) d.length = std::min<int64_t>(d.length, frames[count - 10] - d.at);  // frames left after it
        }
        SCOPED_TRACE(testing::Message() << Name(kind) << ", " << d.length << " bytes at " << d.at << " (frame " << k << ")");
        const std::string damaged = dir.File("damaged" + std::to_string(round) + ".mp3");
        const std::vector<uint8_t> bytes = d.Apply(recording, random);
        test::WriteBytes(damaged, bytes);
        ASSERT_TRUE(reader.Open(damaged));

        // The table: the recording's frames, in order, but those the damage took or that start inside
        // the frame before them.
        const std::vector<uint32_t>& table = reader.FrameTable();
        std::vector<int> own;  // the recording's frame of each entry
        for (const uint32_t offset : table) {
            const auto at = frameAt.find(d.ToRecording(offset));
            ASSERT_NE(at, frameAt.end()) << "entry " << own.size() << " at " << offset << " is no frame of the recording";
            ASSERT_TRUE(own.empty() || at->second > own.back());
            own.push_back(at->second);
        }
        ASSERT_EQ(own.back(), count - 1);
        ASSERT_EQ(own.front(), 0);
        for (size_t j = 0; j < own.size(); ++j) {
            const int previous = j == 0 ? -1 : own[j - 1];
            const int64_t previousEnd = j == 0 ? 0 : table[j - 1] + FrameBytes(bytes.data() + table[j - 1]);
            for (int lost = previous + 1; lost < own[j]; ++lost) {
                const int64_t there = d.ToDamaged(frames[lost]);
                EXPECT_TRUE(!d.KeepsHeader(frames[lost]) || there < previousEnd)
                    << "frame " << lost << " of the recording is missing";
            }
        }

        // The entry the damage starts in, the first after the spot, and the frames whose sound may
        // differ: the decoder resyncs on the first and empties its bit reservoir, so up to where a
        // frame's data (up to 511 bytes back, behind a header and side information of 36 bytes at
        // most) lies after the first, and the two after those, whose overlap carries it on.
        int hit = 0;
        while (hit + 1 < static_cast<int>(table.size()) && table[hit + 1] <= d.at) ++hit;
        int near = hit + 1;
        while (near < static_cast<int>(table.size()) && table[near] < d.EndInDamaged()) ++near;
        const int64_t clean = static_cast<int64_t>(table[std::min<size_t>(near, table.size() - 1)]) + 511 + 36;
        while (near < static_cast<int>(table.size()) && table[near] < clean) ++near;
        near += 2;

        const int size = static_cast<int>(table.size());
        const int ranges[][2] = {
            {hit - 10 - static_cast<int>(below(3)), hit - static_cast<int>(below(2))},  // before the spot
            {hit - static_cast<int>(below(8)), hit + 10 + static_cast<int>(below(25))}, // across it
            {hit + 1 + static_cast<int>(below(8)), hit + 15 + static_cast<int>(below(20))},  // after it
        };
        for (const auto& range : ranges) {
            const int end = std::min(std::max({range[1], range[0] + 10, 20}), size - 1);
            const int first = std::max(std::min(range[0], end - 10), 0);
            SCOPED_TRACE(testing::Message() << "frames " << first << ".." << end);
            reader.StartFrame = first;
            reader.EndFrame = end;
            std::vector<uint8_t> out(static_cast<size_t>(end - first) * frameBytes + 4096);
            const auto decoded = reader.DecodeRange(out.data(), out.size());
            ASSERT_TRUE(decoded.ok);
            ASSERT_EQ(reader.StartFrame, first);
            ASSERT_EQ(decoded.bytes, static_cast<size_t>(end - first) * frameBytes);
            ASSERT_EQ(decoded.rate, whole.rate);
            ASSERT_EQ(decoded.channels, whole.channels);
            for (int j = first; j < end; ++j) {
                if (j >= hit && j < near) continue;
                const test::Difference diff = test::Compare(out.data() + static_cast<size_t>(j - first) * frameBytes,
                                                            whole.frames[static_cast<size_t>(own[j])]);
                // After a resync the decoder rounds like one that starts elsewhere: a rare value 1 apart.
                const bool shifted = GetParam().nearlyExact || j > hit;
                EXPECT_LE(diff.largest, shifted ? 1 : 0) << "frame " << j << " (the recording's " << own[j] << ")";
                compared += frameBytes / 2;
                differing += diff.values;
            }
        }
        reader.Close();
    }
    EXPECT_LE(differing * 1000, compared) << differing << " of " << compared << " values differ";
}

INSTANTIATE_TEST_SUITE_P(Recordings, Mp3Damage,
                         testing::Values(Recording{"lame_joint_44k.mp3", true}, Recording{"twolame_mono_48k.mp3", false},
                                         Recording{"ffmpeg_mono_22k.mp3", true}, Recording{"mpeg1_mono_32k.mp3", false}),
                         [](const testing::TestParamInfo<Recording>& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace lq
