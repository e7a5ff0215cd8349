// Writes the fuzzers' seed corpus: small valid and malformed bitmap files (for the stream
// reader) or clipboard blocks (for the clipboard reader).
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "BmpFixture.h"
#include "JpegFixture.h"
#include "PictureBytes.h"
#include "plugins/SpiMessage.h"

using namespace fixture;

// Each file as "seed<n>" in Dir; 0, or 1 when one cannot be written.
int WriteSeeds(const std::vector<Bytes>& Files, const std::string& Dir) {
    int n = 0;
    for (const Bytes& f : Files) {
        const std::string name = Dir + "/seed" + std::to_string(n++);
        FILE* out = std::fopen(name.c_str(), "wb");
        if (!out) return 1;
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seed_corpus FUZZ_TARGET DIR\n");
        return 2;
    }
    const std::string target = argv[1];
    const bool clipboard = target.find("clipboard") != std::string::npos;
    // The dispatcher's inputs are a target, a method and a key colour before the file.
    const bool dispatcher = target.find("dispatcher") != std::string::npos;
    // The Exif reader's fuzzer: APP1 blocks in both byte orders, one with several tags. The
    // JPEG fuzzer: small files of each kind, turned by their Exif blocks.
    const bool exif = target.find("exif") != std::string::npos;
    // The picture header reader and the bounded copy for the system's decoders: GIFs of one and
    // two frames, honest and short PNGs, one with text chunks, an icon of a PNG and a bitmap.
    if (target.find("picture_size") != std::string::npos ||
        target.find("decoder_input") != std::string::npos) {
        picturebytes::TGifFrame a, b;
        a.Width = 3, a.Height = 2, a.Indices = {0, 1, 2, 3, 2, 1};
        b.Left = 2, b.Top = 1;
        Bytes text = picturebytes::PngBlack(8, 8);
        picturebytes::InsertChunk(text, "zTXt", Bytes(40, 1));
        picturebytes::InsertChunk(text, "tEXt", {'a', 0, 'b'});
        const Bytes png = picturebytes::PngBlack(4, 4);
        Bytes icon = {0, 0, 1, 0, 2, 0};
        const std::uint32_t bitmapAt = 6 + 32 + static_cast<std::uint32_t>(png.size());
        for (std::uint32_t v :
             {static_cast<std::uint32_t>(png.size()), 38u, 40u + 16u + 8u, bitmapAt}) {
            if (icon.size() % 16 == 6) icon.insert(icon.end(), {4, 4, 0, 0, 1, 0, 32, 0});
            for (int s : {0, 8, 16, 24}) icon.push_back(static_cast<std::uint8_t>(v >> s));
        }
        icon.insert(icon.end(), png.begin(), png.end());
        Bytes bitmap(40 + 16 + 8, 0);
        bitmap[0] = 40, bitmap[4] = 2, bitmap[8] = 4, bitmap[12] = 1, bitmap[14] = 32;
        icon.insert(icon.end(), bitmap.begin(), bitmap.end());
        const std::vector<Bytes> files = {picturebytes::Gif(60000, 11000, {b}),
                                          picturebytes::Gif(5, 4, {a, b}),
                                          picturebytes::PngBlack(40, 30),
                                          picturebytes::PngWithData(16000, 16000, Bytes(64, 0)),
                                          text,
                                          icon};
        return WriteSeeds(files, argv[2]);
    }
    // The helper's replies (the question first) and PE headers of both machines.
    if (target.find("spi_reply") != std::string::npos ||
        target.find("library_bits") != std::string::npos) {
        namespace spi = plugins::spi;
        std::vector<Bytes> files;
        if (target.find("spi_reply") != std::string::npos) {
            spi::TReply load;
            load.APIVersion = "00IN", load.PlugInName = "seed", load.HasIsSupported = true;
            load.Pairs = {{"*.lvp", "Seed"}, {"*.x", ""}};
            spi::TReply picture;
            picture.Op = spi::TOp::GetPicture;
            picture.Info = Bytes(40 + 8);
            const std::uint8_t header[16] = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0};
            std::copy(std::begin(header), std::end(header), picture.Info.begin());
            picture.BitsSize = 8;
            spi::TReply answer;
            answer.Op = spi::TOp::IsSupported;
            answer.Result = 1;
            for (const spi::TReply& r : {load, picture, answer}) {
                Bytes b = spi::EncodeReply(r);
                b.insert(b.begin(), static_cast<std::uint8_t>(static_cast<int>(r.Op) - 1));
                files.push_back(b);
            }
        } else {
            for (const std::uint16_t machine : {0x14C, 0x8664}) {
                Bytes b(0x100);
                b[0] = 'M', b[1] = 'Z', b[0x3C] = 0x80;
                b[0x80] = 'P', b[0x81] = 'E';
                b[0x84] = static_cast<std::uint8_t>(machine), b[0x85] = machine >> 8;
                b[0x98] = 0x0B, b[0x99] = machine == 0x14C ? 1 : 2;
                files.push_back(b);
            }
        }
        return WriteSeeds(files, argv[2]);
    }
    // The picture's shape from its headers: the JPEGs below, turned by their Exif blocks.
    if (exif || target.find("jpeg") != std::string::npos ||
        target.find("shape") != std::string::npos) {
        auto photo = [](J_COLOR_SPACE Space, bool Progressive, Bytes Exif) {
            jpegfixture::Options o{Space, Progressive, 75};
            o.app1 = {Exif};
            return jpegfixture::Make(16, 24, jpegfixture::Blocks, o);
        };
        const std::vector<Bytes> blocks =
            exif ? std::vector<Bytes>{jpegfixture::Exif(6), jpegfixture::Exif(8, true),
                                      jpegfixture::Exif(
                                          true, {{0x010F, 2, 4, 0x4142}, {0x0112, 3, 1, 3}})}
                 : std::vector<Bytes>{photo(JCS_RGB, false, jpegfixture::Exif(6)),
                                      photo(JCS_RGB, true, jpegfixture::Exif(3, true)),
                                      photo(JCS_GRAYSCALE, false, jpegfixture::Exif(5)),
                                      photo(JCS_CMYK, false, jpegfixture::Exif(8))};
        return WriteSeeds(blocks, argv[2]);
    }
    std::vector<Info> seeds;
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        Info i;
        i.width = 5;
        i.height = bits % 16 ? 3 : -3;
        i.bitCount = bits;
        i.table = Table(bits <= 8 ? 1 << bits : 0);
        i.pixels.assign(static_cast<size_t>((5 * bits + 31) / 32 * 4 * 3), 0x5A);
        seeds.push_back(i);
        if (bits >= 16) {
            i.compression = 3;
            i.masks = bits == 16 ? std::vector<std::uint32_t>{0xF800, 0x7E0, 0x1F}
                                 : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF};
            seeds.push_back(i);
        }
    }
    Info rle;
    rle.width = 6, rle.height = 2, rle.compression = 1, rle.clrUsed = 2, rle.table = Table(2);
    rle.pixels = {3, 1, 0, 3, 1, 2, 2, 0, 0, 0, 0, 1};
    seeds.push_back(rle);
    Info rle4 = rle;
    rle4.bitCount = 4, rle4.compression = 2;
    rle4.pixels = {3, 0x12, 0, 3, 0x12, 0x30, 0, 0, 0, 2, 1, 0, 4, 0x21, 0, 1};
    seeds.push_back(rle4);
    Info shortData = seeds[2];
    shortData.pixels.resize(3);
    seeds.push_back(shortData);
    Info many = seeds[2];
    many.clrUsed = 300;
    seeds.push_back(many);

    // The plug-in host's fuzzer: header block size, header block (header, masks, table), rows.
    if (target.find("plugin") != std::string::npos) {
        std::vector<Bytes> files;
        for (const Info& i : seeds) {
            const Bytes block = i.Block();
            Bytes b;
            Put32(b, static_cast<std::uint32_t>(block.size() - i.pixels.size()));
            b.insert(b.end(), block.begin(), block.end());
            files.push_back(b);
        }
        return WriteSeeds(files, argv[2]);
    }
    std::vector<Bytes> files;
    for (const Info& i : seeds) {
        Bytes b = clipboard ? i.Block() : i.File();
        if (dispatcher)
            b.insert(b.begin(), {static_cast<std::uint8_t>(files.size() % 8), 0, 255, 255, 255});
        files.push_back(b);
    }
    // A core-header picture.
    Bytes core = {12, 0, 0,   0,   2,   0,    2, 0, 1, 0,    1, 0, 0,
                  0,  0, 255, 255, 255, 0x80, 0, 0, 0, 0x40, 0, 0, 0};
    if (!clipboard) {
        Bytes f = {'B', 'M'};
        Put32(f, static_cast<std::uint32_t>(14 + core.size()));
        Put32(f, 0), Put32(f, 0);
        f.insert(f.end(), core.begin(), core.end());
        core = f;
    }
    if (dispatcher) core.insert(core.begin(), {3, 0, 0, 0, 0});
    files.push_back(core);
    return WriteSeeds(files, argv[2]);
}
