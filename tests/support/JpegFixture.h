#pragma once
// Makes small JPEG files in memory with libjpeg's own compressor, so tests need no sample files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegfixture {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    J_COLOR_SPACE space = JCS_RGB; // JCS_RGB (3 samples), JCS_GRAYSCALE (1) or JCS_CMYK (4)
    bool progressive = false;
    int quality = 100;
    bool arithmetic = false;
    std::vector<Bytes> app1 = {}; // APP1 segments' contents (an Exif block, say), written in order
};

// Sample(x, y, c) gives component c of the pixel at (x, y), top row first.
inline Bytes Make(int width, int height, const std::function<std::uint8_t(int, int, int)>& Sample,
                  const Options& o = {}) {
    jpeg_compress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&ci, &out, &size);
    ci.image_width = static_cast<JDIMENSION>(width);
    ci.image_height = static_cast<JDIMENSION>(height);
    ci.input_components = o.space == JCS_GRAYSCALE ? 1 : o.space == JCS_CMYK ? 4 : 3;
    ci.in_color_space = o.space;
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, o.quality, TRUE);
    // Full-resolution colour, so that single pixels keep their colour.
    for (int c = 0; c < ci.num_components; ++c)
        ci.comp_info[c].h_samp_factor = ci.comp_info[c].v_samp_factor = 1;
    if (o.progressive) jpeg_simple_progression(&ci);
    ci.arith_code = o.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&ci, TRUE);
    for (const Bytes& m : o.app1)
        jpeg_write_marker(&ci, JPEG_APP0 + 1, m.data(), static_cast<unsigned>(m.size()));
    std::vector<JSAMPLE> row(static_cast<size_t>(width * ci.input_components));
    while (ci.next_scanline < ci.image_height) {
        const int y = static_cast<int>(ci.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < ci.input_components; ++c)
                row[static_cast<size_t>(x * ci.input_components + c)] = Sample(x, y, c);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&ci, &r, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    Bytes b(out, out + size);
    std::free(out);
    return b;
}

// Pixels in blocks of 8 x 8: red, green, blue, white from left to right, one block high per row
// of blocks; blocks keep JPEG's colour error small.
inline std::uint8_t Blocks(int x, int, int c) {
    static const std::uint8_t colours[4][3] = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    return colours[(x / 8) % 4][c];
}

// An Exif block as a camera writes it: "Exif\0\0", a TIFF header in the byte order asked for,
// and a first IFD with one entry (tag, type, count, value).
struct ExifEntry {
    std::uint16_t tag = 0x0112, type = 3;
    std::uint32_t count = 1;
    std::uint16_t value = 1;
};
inline Bytes Exif(bool bigEndian, const std::vector<ExifEntry>& entries) {
    Bytes b{'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](std::uint32_t v) {
        if (bigEndian)
            b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    auto put32 = [&](std::uint32_t v) {
        if (bigEndian)
            put16(v >> 16), put16(v & 0xFFFF);
        else
            put16(v & 0xFFFF), put16(v >> 16);
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);
    put16(static_cast<std::uint32_t>(entries.size()));
    for (const ExifEntry& e : entries) {
        put16(e.tag), put16(e.type), put32(e.count);
        put16(e.value), put16(0); // a short sits in the first half of the value field
    }
    put32(0); // no next IFD
    return b;
}
inline Bytes Exif(int orientation, bool bigEndian = false) {
    return Exif(bigEndian, {{0x0112, 3, 1, static_cast<std::uint16_t>(orientation)}});
}

} // namespace jpegfixture
