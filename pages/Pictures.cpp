#include "pages/Pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/Database.h"
#include "pages/Log.h"
#include "platform/FileNames.h"

namespace lq {
namespace {

int32_t LittleEndian32(const unsigned char* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// A narrow picture is stretched to 250 pixels, its height scaled in double and truncated.
QSize DrawnSize(const QSize& s) {
    if (s.width() >= 250) return s;
    return {250, static_cast<int>(s.height() * (250.0 / s.width()))};
}

// The frame types libjpeg decodes: baseline, extended and progressive, Huffman or arithmetic.
bool IsDecodedFrameMarker(unsigned char m) { return m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA; }

// Markers libjpeg reads as a length word and a segment it steps over or reads through exactly:
// the frame, DHT, DAC, SOS, DQT, DNL, DRI, APP0..15 and COM. Every other marker but EOI and the
// ones without a segment (TEM, RST0..7) stops the decoder with an error, outside a scan at once;
// inside a scan with restart intervals it may step over those below 0xC0, and so over what the
// length word of such a marker would span.
bool IsReadSegmentMarker(unsigned char m) {
    return IsDecodedFrameMarker(m) || m == 0xC4 || m == 0xCC || (m >= 0xDA && m <= 0xDD) || (m >= 0xE0 && m <= 0xEF) ||
           m == 0xFE;
}

// Markers without a length that the decoder steps over: TEM and RST0..7.
bool IsSkippedMarker(unsigned char m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// From `i`, the index of the code of the next marker, as libjpeg looks for it after a segment or
// a scan: bytes other than 0xFF are skipped, as are fill bytes and a stuffed 0xFF00; `size` if
// none. A scan's entropy-coded data holds only such bytes and RST markers.
size_t NextMarker(const unsigned char* d, size_t size, size_t i) {
    while (i < size) {
        const void* ff = std::memchr(d + i, 0xFF, size - i);
        if (!ff) return size;
        i = static_cast<size_t>(static_cast<const unsigned char*>(ff) - d);
        while (i < size && d[i] == 0xFF) ++i;
        if (i >= size) return size;
        if (d[i] != 0x00) return i;
        ++i;
    }
    return size;
}

std::string MarkerText(unsigned char m) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("marker 0x") + digits[m >> 4] + digits[m & 15];
}

int Big16(const unsigned char* b) { return (b[0] << 8) | b[1]; }

bool PixelsWithinBounds(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

ImsTable ReadImsTable(const unsigned char* header) {
    ImsTable sizes{};
    for (int k = 0; k < kImsPictureCount; ++k) sizes[static_cast<size_t>(k)] = LittleEndian32(header + 8 + 4 * k);
    return sizes;
}

std::optional<ImsPictureSpan> LocateImsPicture(const ImsTable& sizes, int64_t fileSize, int number) {
    if (number < 0 || number >= kImsPictureCount) return std::nullopt;
    int64_t offset = kImsDataOffset;
    for (int j = 0; j < number; ++j) {
        const int32_t s = sizes[static_cast<size_t>(j)];
        if (s < 0) return std::nullopt;  // a damaged table: no offset after it can be trusted
        offset += s;
    }
    const int32_t size = sizes[static_cast<size_t>(number)];
    if (size <= 0 || size > kMaxPictureBytes || offset + size > fileSize) return std::nullopt;
    return ImsPictureSpan{offset, size};
}

bool ImsFile::Open(const std::string& path) {
    open_ = false;
    error_.clear();
    // Only a regular file is read (a named pipe would hold the program here for good).
    if (!file_.Open(path)) {
        error_ = file_.Error();
        return false;
    }
    fileSize_ = file_.Size();
    unsigned char header[kImsDataOffset];
    if (fileSize_ < kImsDataOffset || file_.ReadAt(0, header, kImsDataOffset) != kImsDataOffset) {
        error_ = "shorter than its picture table";
        file_.Close();
        return false;
    }
    sizes_ = ReadImsTable(header);
    open_ = true;
    return true;
}

std::optional<std::vector<char>> ImsFile::ReadPicture(int number) {
    if (!open_) return std::nullopt;
    const std::optional<ImsPictureSpan> span = LocateImsPicture(sizes_, fileSize_, number);
    if (!span) return std::nullopt;
    std::vector<char> bytes(static_cast<size_t>(span->Size));
    if (file_.ReadAt(span->Offset, bytes.data(), bytes.size()) != span->Size) return std::nullopt;
    return bytes;
}

JpegOutline ReadJpegOutline(const char* data, size_t size, int scanLimit) {
    JpegOutline out;
    auto fault = [&out](const std::string& why) {
        out.Fault = why;
        return out;
    };
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    if (!d || size < 2 || d[0] != 0xFF || d[1] != 0xD8) return fault("no start marker");
    // The end of the data reads as EOI (libjpeg's sources supply one there).
    for (size_t i = NextMarker(d, size, 2); i < size; i = NextMarker(d, size, i)) {
        const unsigned char marker = d[i++];
        if (marker == 0xD9) break;  // EOI: the decoder reads nothing after it
        if (IsSkippedMarker(marker)) continue;
        if (!IsReadSegmentMarker(marker)) return fault(MarkerText(marker) + " that the decoder does not read through");
        if (size - i < 2) return fault(MarkerText(marker) + " cut before its length");
        const size_t length = static_cast<size_t>(Big16(d + i));
        if (length < 2) return fault(MarkerText(marker) + " with length " + std::to_string(length));
        if (length > size - i) return fault(MarkerText(marker) + " running past the end of the data");
        const unsigned char* body = d + i + 2;
        i += length;
        if (IsDecodedFrameMarker(marker)) {
            if (out.Frame) return fault("a second frame");
            if (length < 8 || length != 8 + 3 * static_cast<size_t>(body[5]))
                return fault("a frame header of " + std::to_string(length) + " bytes");
            if (body[0] != 8) return fault("a frame of " + std::to_string(body[0]) + "-bit samples");
            if (body[5] < 1 || body[5] > 4) return fault("a frame of " + std::to_string(body[5]) + " components");
            out.Frame = true;
            out.Height = Big16(body + 1);
            out.Width = Big16(body + 3);
        } else if (marker == 0xDA) {  // the scan's entropy-coded data follows, up to the next marker
            if (!out.Frame) return fault("a scan before the frame");
            if (length < 3 || body[0] < 1 || body[0] > 4 || length != 6 + 2 * static_cast<size_t>(body[0]))
                return fault("a scan header of " + std::to_string(length) + " bytes");
            if (++out.Scans > scanLimit) return out;
        }
    }
    if (!out.Frame) return fault("no frame");
    if (out.Scans == 0) return fault("no scan");
    return out;
}

std::string OutlineRefusal(const JpegOutline& outline) {
    if (!outline.Fault.empty()) return outline.Fault;
    if (outline.Scans > kMaxPictureScans) return "more than " + std::to_string(kMaxPictureScans) + " scans";
    if (!PixelsWithinBounds(outline.Width, outline.Height)) return "declared size " + SizeText(outline.Width, outline.Height);
    if (int64_t{outline.Width} * outline.Height * outline.Scans > kMaxPictureScanPixels)
        return std::to_string(outline.Scans) + " scans of " + SizeText(outline.Width, outline.Height);
    return {};
}

QImage DecodePicture(const std::vector<char>& jpeg, std::string* refusal) {
    auto refuse = [refusal](const std::string& why) {
        if (refusal) *refusal = why;
        return QImage();
    };
    if (refusal) refusal->clear();
    if (jpeg.empty()) return refuse("no data");
    // Refused on what the file declares, before anything is decoded: every scan is a pass over
    // all of the picture's blocks, and the pixels are allocated from the frame's size.
    const std::string outlineRefusal = OutlineRefusal(ReadJpegOutline(jpeg.data(), jpeg.size()));
    if (!outlineRefusal.empty()) return refuse(outlineRefusal);

    // Qt's JPEG reader keeps libjpeg's errors inside the reader: bad data gives a null image.
    QByteArray bytes = QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPG");
    // The decoder's own guard, should its header say more than the segments read above.
    reader.setAllocationLimit(static_cast<int>((kMaxPicturePixels * 4 >> 20) + 1));
    const QSize header = reader.size();
    if (header.isValid() && !PixelsWithinBounds(header.width(), header.height()))
        return refuse("decoder's size " + SizeText(header.width(), header.height()));
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return refuse("not decodable");
    if (!PixelsWithinBounds(image.width(), image.height()))
        return refuse("decoded size " + SizeText(image.width(), image.height()));
    image.detach();  // own the pixels: the bytes were only borrowed
    return image;
}

void SentencePictures::Clear() {
    for (QImage& i : Images) i = QImage();
    Count = 0;
}

std::string PictureFilePath(const std::string& programDir, const std::string& sfname) {
    if (sfname.empty()) return {};
    const size_t dot = sfname.find_last_of('.');
    const std::string name = (dot == std::string::npos ? sfname + "." : sfname.substr(0, dot + 1)) + "ims";
    return ResolveNameCi(programDir, "Data/" + name);
}

void LoadItemImages(const AppContext& ctx, SentencePictures& pictures) {
    if (!ctx.state || !ctx.db || !ctx.row || ctx.state->ItemCount < 1) return;
    pictures.Clear();

    CurrentRow& row = *ctx.row;
    row.ipicnm = 0;
    row.ididnt = -1;
    ctx.db->QueryCached("SELECT * FROM items2 WHERE ididnt=?;", {ctx.state->CurrentItemId}, row);
    if (row.ididnt == -1) return;  // no such sentence
    const int count = std::clamp(row.ipicnm, 0, kMaxSentencePictures);
    if (count == 0) return;
    const int numbers[kMaxSentencePictures] = {row.ipic_1, row.ipic_2, row.ipic_3, row.ipic_4, row.ipic_5};

    row.sfname.clear();  // a failed or empty read must not name another module's file
    ctx.db->QueryCached("SELECT * FROM sounds WHERE ididnt=?;", {row.isound}, row);
    const std::string path = PictureFilePath(ctx.env ? ctx.env->ProgramDir : std::string("."), row.sfname);
    if (path.empty()) return;

    ImsFile file;
    if (!file.Open(path)) {
        qCDebug(lcPages, "pictures of %s not read: %s", path.c_str(), file.Error().c_str());
        return;
    }
    // Each picture number is read and decoded once; slots naming it share its pixels.
    std::map<int, QImage> decoded;
    for (int i = 0; i < count; ++i) {
        auto it = decoded.find(numbers[i]);
        if (it == decoded.end()) {
            QImage image;
            if (const std::optional<std::vector<char>> bytes = file.ReadPicture(numbers[i])) {
                std::string refusal;
                image = DecodePicture(*bytes, &refusal);
                if (image.isNull())
                    qCDebug(lcPages, "picture %d of %s not shown: %s", numbers[i], path.c_str(), refusal.c_str());
            }
            it = decoded.emplace(numbers[i], std::move(image)).first;
        }
        if (it->second.isNull()) continue;
        pictures.Images[static_cast<size_t>(pictures.Count++)] = it->second;
    }
}

std::vector<QRect> LayoutPictures(const std::vector<QSize>& sizes, int viewWidth) {
    std::vector<QRect> rects(sizes.size());
    std::vector<size_t> drawable;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].width() > 0 && sizes[i].height() > 0) drawable.push_back(i);

    int x = 0, y = 0;
    for (size_t d = 0; d < drawable.size(); ++d) {
        const QSize s = DrawnSize(sizes[drawable[d]]);
        rects[drawable[d]] = QRect(QPoint(x, y), s);
        if (d + 1 < drawable.size()) {
            const int nextWidth = DrawnSize(sizes[drawable[d + 1]]).width();
            if (static_cast<int64_t>(x) + s.width() + nextWidth + 2 > viewWidth) {
                x = 0;
                y += s.height() + 2;
            } else {
                x += s.width() + 2;
            }
        }
    }
    return rects;
}

}  // namespace lq
