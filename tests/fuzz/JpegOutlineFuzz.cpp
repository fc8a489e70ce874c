// The walk over a JPEG's marker segments held against libjpeg itself, which Qt's reader decodes
// with. Whenever the walk lets a picture through to the decoder (OutlineRefusal gives nothing),
// libjpeg reads the same bytes as Qt's reader has it read them (the markers Qt keeps saved, the
// end of the data read as EOI) through all of its scans into coefficients, and the run aborts
// when it reads a frame of another size or more scans than the walk counted (at once, from its
// progress hook, so a bomb costs the run one scan more), or, reading to the end without an
// error, not exactly the walk's scans. A picture the walk refuses is never decoded, so what
// libjpeg would make of it does not matter; decoding it would only spend the run's time on the
// very cost the bounds keep out.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "pages/Pictures.h"

namespace {

struct Reader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};
    int walkScans = 0;
};

Reader& ReaderOf(j_common_ptr info) { return *static_cast<Reader*>(info->client_data); }

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(ReaderOf(info).failed, 1); }
void Quiet(j_common_ptr, int) {}
void QuietOutput(j_common_ptr) {}

[[noreturn]] void Disagree(const char* what, long decoder, long walk) {
    std::fprintf(stderr, "libjpeg and the walk disagree on the %s: libjpeg %ld, walk %ld\n", what, decoder, walk);
    std::abort();
}

// Called before each step of reading the input.
void CheckScans(j_common_ptr common) {
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > ReaderOf(common).walkScans)
        Disagree("scans read so far", info->input_scan_number, ReaderOf(common).walkScans);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lq::JpegOutline outline = lq::ReadJpegOutline(reinterpret_cast<const char*>(data), size);
    if (!lq::OutlineRefusal(outline).empty()) return 0;

    // Set apart from the frames that setjmp may leave: what is read after a longjmp is here.
    static Reader reader;
    reader = Reader{};
    reader.walkScans = outline.Scans;
    jpeg_decompress_struct& info = reader.info;
    info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = Fail;
    reader.errors.emit_message = Quiet;
    reader.errors.output_message = QuietOutput;
    jpeg_create_decompress(&info);
    info.client_data = &reader;
    reader.progress.progress_monitor = CheckScans;
    info.progress = &reader.progress;

    volatile bool readThrough = false;
    if (setjmp(reader.failed) == 0) {
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        if (static_cast<long>(info.image_width) != outline.Width) Disagree("width", info.image_width, outline.Width);
        if (static_cast<long>(info.image_height) != outline.Height) Disagree("height", info.image_height, outline.Height);
        jpeg_read_coefficients(&info);
        readThrough = true;
    }
    CheckScans(reinterpret_cast<j_common_ptr>(&info));
    if (readThrough && info.input_scan_number != outline.Scans) Disagree("scans read through", info.input_scan_number, outline.Scans);
    jpeg_destroy_decompress(&info);
    return 0;
}
