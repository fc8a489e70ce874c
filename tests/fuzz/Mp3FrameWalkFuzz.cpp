// Fuzz target of the MP3 reader's frame table: any bytes are written to a file, opened (the walk
// over the frame chain and the measuring decode) and a short range decoded. Checked: the table
// runs forward, every entry is a frame header inside the file, no frame starts inside the bytes
// of the one before it, the last frame ends inside the file, the measured duration is positive,
// and a decode writes no more than it was given room for, whole sample frames of a sane format.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/Mp3IndexCache.h"
#include "sound/Mp3Reader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using lq::fuzz::Require;

// The bytes of the frame at `offset` as the walk counts them (its length and padding byte).
int64_t FrameBytes(const uint8_t* data, size_t size, uint32_t offset) {
    lq::Mp3FrameHeader h;
    Require(static_cast<size_t>(offset) + 4 <= size, "an entry lies beyond the file");
    Require(lq::ParseMp3FrameHeader(data + offset, h), "an entry is no frame header");
    Require(h.Version >= 1 && h.Version <= 3 && h.Layer >= 1 && h.Layer <= 3, "a header of a reserved kind");
    return static_cast<int64_t>(h.Length()) + h.Padding;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = lq::fuzz::WriteFile("input.mp3", lq::fuzz::Bytes(data, size));
    lq::Mp3IndexCache::Shared().Clear();
    lq::TMyPlayer0802 reader;
    if (!reader.Open(path)) {
        Require(!reader.IsOpen() && reader.FrameCount() == 0, "a failed open holds a table");
        return 0;
    }

    const std::vector<uint32_t>& table = reader.FrameTable();
    Require(reader.FrameCount() >= lq::TMyPlayer0802::kMinFrames, "an open with too few frames");
    Require(reader.FrameDuration() > 0.0f, "a duration of 0");
    for (size_t i = 0; i < table.size(); ++i) {
        const int64_t end = static_cast<int64_t>(table[i]) + FrameBytes(data, size, table[i]);
        if (i + 1 < table.size()) {
            Require(table[i + 1] > table[i], "the table does not run forward");
            Require(static_cast<int64_t>(table[i + 1]) >= end, "a frame starts inside the one before it");
        } else {
            Require(end <= static_cast<int64_t>(size), "the last frame ends beyond the file");
        }
    }

    // A range from the input's first bytes: anywhere in the table, ten to forty frames.
    const int count = reader.FrameCount();
    const int start = size >= 2 ? (data[0] | data[1] << 8) % count : 0;
    const int length = 10 + (size >= 3 ? data[2] % 31 : 0);
    reader.StartFrame = start;
    reader.EndFrame = start + length;
    const size_t capacity = size >= 4 && data[3] < 16 ? 1000 + data[3] * 5000 : 512 * 1024;
    std::vector<uint8_t> out(capacity);
    const lq::TMyPlayer0802::Decoded d = reader.DecodeRange(out.data(), out.size());
    Require(reader.StartFrame >= 0 && reader.StartFrame < reader.EndFrame && reader.EndFrame <= count - 1,
            "a range beyond the table");
    Require(d.bytes <= capacity, "a decode beyond its room");
    if (d.ok) {
        Require(d.channels == 1 || d.channels == 2, "a decode of no channel count");
        Require(d.rate >= 8000 && d.rate <= 48000, "a decode of no rate");
        Require(d.bytes % (2 * static_cast<size_t>(d.channels)) == 0, "a decode of part of a sample frame");
    } else {
        Require(d.bytes == 0, "a failed decode reports bytes");
    }
    const lq::TMyPlayer0802::ByteSpan span = reader.DecodeSpan(reader.StartFrame, reader.EndFrame);
    Require(span.begin >= 0 && span.begin <= span.end && span.end <= static_cast<int64_t>(size), "a span beyond the file");
    reader.Close();
    return 0;
}
