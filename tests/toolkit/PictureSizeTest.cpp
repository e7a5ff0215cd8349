#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PictureBytes.h"
#include "toolkit/PictureSize.h"

namespace {

using picturebytes::Bytes;
using picturebytes::TGifFrame;
using tk::ReadPictureSize;
using tk::TPictureVerdict;

// The 35-byte GIF of one pixel, its logical screen made Width x Height.
Bytes OnePixelGif(unsigned Width, unsigned Height, std::uint16_t Left = 0, std::uint16_t Top = 0) {
    TGifFrame f;
    f.Left = Left, f.Top = Top;
    return picturebytes::Gif(Width, Height, {f});
}

// The frame descriptor's width and height of a GIF made by picturebytes::Gif.
void ClaimFrame(Bytes& Gif, unsigned Width, unsigned Height) {
    const std::size_t at = 13 + 12 + 5; // header, table, separator and place
    Gif[at] = static_cast<std::uint8_t>(Width), Gif[at + 1] = static_cast<std::uint8_t>(Width >> 8);
    Gif[at + 2] = static_cast<std::uint8_t>(Height);
    Gif[at + 3] = static_cast<std::uint8_t>(Height >> 8);
}

Bytes Ico(const Bytes& Image) {
    Bytes b = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    for (std::uint32_t v : {static_cast<std::uint32_t>(Image.size()), 22u})
        for (int s : {0, 8, 16, 24}) b.push_back(static_cast<std::uint8_t>(v >> s));
    b.insert(b.end(), Image.begin(), Image.end());
    return b;
}

// An icon image as a bitmap: 40-byte header (height counting the mask rows), 32-bit pixels.
Bytes IconDib(std::int32_t Width, std::int32_t Rows, std::size_t PixelBytes) {
    Bytes b(40, 0);
    const std::int32_t v[] = {40, Width, Rows * 2};
    std::memcpy(b.data(), v, sizeof v);
    b[12] = 1, b[14] = 32;
    b.resize(40 + PixelBytes);
    return b;
}

Bytes Tiff(bool Big, std::uint32_t Width, std::uint32_t Length) {
    Bytes b;
    const auto u16 = [&](unsigned v) {
        if (Big)
            b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        else
            b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    };
    const auto u32 = [&](std::uint32_t v) {
        if (Big)
            u16(v >> 16), u16(v & 0xFFFF);
        else
            u16(v & 0xFFFF), u16(v >> 16);
    };
    b.insert(b.end(), Big ? std::initializer_list<std::uint8_t>{'M', 'M'}
                          : std::initializer_list<std::uint8_t>{'I', 'I'});
    u16(42), u32(8), u16(2);
    u16(256), u16(4), u32(1), u32(Width); // ImageWidth, LONG
    u16(257), u16(3), u32(1);             // ImageLength, SHORT when it fits
    if (Length <= 0xFFFF)
        u16(Length), u16(0);
    else
        b.resize(b.size() - 8), u16(257), u16(4), u32(1), u32(Length);
    u32(0);
    return b;
}

TEST(PictureSize, AGifsLogicalScreenIsBoundedByItsFrames) {
    // A few dozen bytes claiming 60000 x 11000 around one pixel: what it shows is that pixel.
    const Bytes bomb = OnePixelGif(60000, 11000);
    ASSERT_LT(bomb.size(), 48u);
    tk::TPictureSize s = ReadPictureSize(bomb.data(), bomb.size());
    EXPECT_EQ(s.Verdict, TPictureVerdict::Fits);
    EXPECT_STREQ(s.Format, "GIF");
    EXPECT_EQ(s.CanvasWidth, 1u);
    EXPECT_EQ(s.CanvasHeight, 1u);

    // On such a screen, frames placed inside keep the room before them; past the last, nothing.
    TGifFrame a, b;
    a.Left = 2, a.Top = 1, a.Width = 5, a.Height = 3;
    b.Left = 1, b.Top = 3, b.Width = 2, b.Height = 2;
    const Bytes two = picturebytes::Gif(60000, 11000, {a, b});
    s = ReadPictureSize(two.data(), two.size());
    EXPECT_EQ(s.Verdict, TPictureVerdict::Fits);
    EXPECT_EQ(s.CanvasWidth, 7u);
    EXPECT_EQ(s.CanvasHeight, 5u);
    // A screen that the frames' bytes could fill keeps its margins, as every viewer shows them.
    const Bytes margins = picturebytes::Gif(9, 8, {a, b});
    s = ReadPictureSize(margins.data(), margins.size());
    EXPECT_EQ(s.Verdict, TPictureVerdict::Fits);
    EXPECT_EQ(s.CanvasWidth, 9u);
    EXPECT_EQ(s.CanvasHeight, 8u);
    // A frame reaching past the screen leaves the screen as it is.
    const Bytes small = picturebytes::Gif(4, 2, {a});
    s = ReadPictureSize(small.data(), small.size());
    EXPECT_EQ(s.CanvasWidth, 4u);
    EXPECT_EQ(s.CanvasHeight, 2u);
}

TEST(PictureSize, RefusesWhatIsTooLargeOrClaimsMoreThanItsBytesHold) {
    Bytes gifFrame = OnePixelGif(40000, 40000);
    ClaimFrame(gifFrame, 40000, 40000);
    Bytes gifShort = OnePixelGif(16000, 16000);
    ClaimFrame(gifShort, 16000, 16000); // within the limit, but 4 bytes of codes
    Bytes png20000 = picturebytes::PngWithData(20000, 20000, Bytes(1200000, 0));
    Bytes pngShort = picturebytes::PngWithData(16000, 16000, Bytes(200, 0));
    struct Case {
        const char* Name;
        Bytes File;
        TPictureVerdict Verdict;
        const char* Format;
        std::uint32_t Width, Height;
    } cases[] = {
        {"a pixel far out on a huge screen", OnePixelGif(60000, 11000, 59999, 10999),
         TPictureVerdict::TooLarge, "GIF", 60000, 11000},
        {"GIF frame too large", gifFrame, TPictureVerdict::TooLarge, "GIF", 40000, 40000},
        {"GIF frame in too few bytes", gifShort, TPictureVerdict::Dishonest, "GIF", 16000, 16000},
        {"PNG of 20000 x 20000", png20000, TPictureVerdict::TooLarge, "PNG", 20000, 20000},
        {"PNG in too few bytes", pngShort, TPictureVerdict::Dishonest, "PNG", 16000, 16000},
        {"PNG without its data", picturebytes::PngWithData(3000, 3000, {}),
         TPictureVerdict::Dishonest, "PNG", 3000, 3000},
        {"icon holding a PNG too large", Ico(picturebytes::PngWithData(30000, 30000, Bytes(8))),
         TPictureVerdict::TooLarge, "ICO", 30000, 30000},
        {"icon bitmap too large", Ico(IconDib(20000, 20000, 16)), TPictureVerdict::TooLarge, "ICO",
         20000, 20000},
        {"icon bitmap in too few bytes", Ico(IconDib(4000, 4000, 16)), TPictureVerdict::Dishonest,
         "ICO", 4000, 4000},
        {"TIFF, little-endian", Tiff(false, 70000, 5000), TPictureVerdict::TooLarge, "TIFF", 70000,
         5000},
        {"TIFF, big-endian", Tiff(true, 20000, 70000), TPictureVerdict::TooLarge, "TIFF", 20000,
         70000},
    };
    for (const Case& c : cases) {
        const tk::TPictureSize s = ReadPictureSize(c.File.data(), c.File.size());
        EXPECT_EQ(s.Verdict, c.Verdict) << c.Name;
        EXPECT_STREQ(s.Format, c.Format) << c.Name;
        EXPECT_EQ(s.Width, c.Width) << c.Name;
        EXPECT_EQ(s.Height, c.Height) << c.Name;
    }
    tk::TPictureSize s = ReadPictureSize(png20000.data(), png20000.size());
    EXPECT_EQ(tk::PictureSizeError(s), "Picture too large: 20000 x 20000 pixels (PNG); at most "
                                       "268,435,456 pixels are read");
    s = ReadPictureSize(gifShort.data(), gifShort.size());
    EXPECT_EQ(tk::PictureSizeError(s),
              "Picture damaged: its file is too short for 16000 x 16000 pixels (GIF)");
}

TEST(PictureSize, HonestPicturesFitUpToTheLimit) {
    const Bytes png100 = picturebytes::PngBlack(10000, 10000); // 100 megapixels in under 1 MB
    EXPECT_LT(png100.size(), 1u << 20);
    const Bytes pngEdge = picturebytes::PngBlack(16384, 16384); // exactly 2^28
    Bytes gif = picturebytes::Gif(300, 200, {TGifFrame{0, 0, 300, 200, {}}});
    struct Case {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"PNG, 100 megapixels", png100},
        {"PNG, 2^28 pixels", pngEdge},
        {"GIF", gif},
        {"icon holding a PNG", Ico(picturebytes::PngBlack(256, 256))},
        {"icon bitmap", Ico(IconDib(48, 48, 48 * 48 * 4 + 48 * 4))},
        {"TIFF", Tiff(false, 16384, 16384)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadPictureSize(c.File.data(), c.File.size()).Verdict, TPictureVerdict::Fits)
            << c.Name;
    // One pixel more than the limit is refused.
    const Bytes over = picturebytes::PngBlack(16385, 16384);
    EXPECT_EQ(ReadPictureSize(over.data(), over.size()).Verdict, TPictureVerdict::TooLarge);
}

TEST(PictureSize, OtherAndCutFilesAreLeftToTheDecoder) {
    const Bytes junk(100, 0x5A);
    EXPECT_EQ(ReadPictureSize(junk.data(), junk.size()).Verdict, TPictureVerdict::Unknown);
    EXPECT_EQ(ReadPictureSize(nullptr, 10).Verdict, TPictureVerdict::Unknown);
    EXPECT_EQ(ReadPictureSize(tk::TReadAt{}).Verdict, TPictureVerdict::Unknown);
    // Every cut of these files is read within its bytes (the sanitizers watch) and gives an
    // answer; a header cut short is left to the decoder.
    for (const Bytes& f :
         {OnePixelGif(60000, 11000), picturebytes::PngBlack(64, 64),
          Ico(picturebytes::PngBlack(16, 16)), Ico(IconDib(16, 16, 1024)), Tiff(true, 9, 9)}) {
        for (std::size_t n = 0; n < f.size(); ++n) {
            const Bytes cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
            const tk::TPictureSize s = ReadPictureSize(cut.data(), cut.size());
            if (n < 8) {
                EXPECT_EQ(s.Verdict, TPictureVerdict::Unknown) << n;
            }
        }
    }
}

} // namespace

namespace {

// Reads a file in memory and counts the bytes asked for.
struct TCountingFile {
    Bytes Data;
    std::uint64_t Read = 0;
    tk::TReadAt Reader() {
        return [this](std::uint64_t Offset, void* Buffer, std::size_t N) {
            if (Offset >= Data.size()) return std::size_t{0};
            const std::size_t n = std::min<std::size_t>(N, Data.size() - Offset);
            std::memcpy(Buffer, Data.data() + Offset, n);
            Read += n;
            return n;
        };
    }
};

// The bytes the decoder is given for File.
Bytes Given(const Bytes& File, bool* Whole = nullptr) {
    TCountingFile f{File};
    const tk::TDecoderInput in = tk::ReadDecoderInput(f.Reader(), File.size());
    if (Whole) *Whole = in.Bytes.Whole();
    Bytes out(static_cast<std::size_t>(in.Bytes.Size()) + 7, 0xEE);
    EXPECT_EQ(in.Bytes.Read(f.Reader(), 0, out.data(), out.size()), in.Bytes.Size());
    out.resize(static_cast<std::size_t>(in.Bytes.Size()));
    return out;
}

std::uint32_t Le32At(const Bytes& B, std::size_t At) {
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<std::uint32_t>(B[At + 3]) << 24;
}

TEST(PictureSize, AnIconIsJudgedByTheImageItShowsReadingItsFileAboutOnce) {
    // Many entries over one PNG padded with empty text chunks: each entry walked the PNG's
    // chunks, 65,535 of them for 35 s. Entries sharing bytes are judged once.
    Bytes png = picturebytes::PngBlack(2000, 2000);
    for (int k = 0; k < 3000; ++k) picturebytes::InsertChunk(png, "tEXt", {});
    TCountingFile f{picturebytes::IconOf({png}, std::vector<unsigned>(2000, 0))};
    const tk::TPictureSize s = ReadPictureSize(f.Reader());
    EXPECT_EQ(s.Verdict, TPictureVerdict::Fits);
    EXPECT_STREQ(s.Format, "ICO");
    EXPECT_EQ(s.Width, 2000u);
    EXPECT_LE(f.Read, 2 * f.Data.size());

    // The image shown decides, the largest; the others never reach the decoder.
    const Bytes honestSmall = IconDib(16, 16, 16 * 16 * 4), dishonestSmall = IconDib(20, 20, 40),
                honestLarge = IconDib(48, 48, 48 * 48 * 4), dishonestLarge = IconDib(600, 600, 40);
    struct Case {
        const char* Name;
        Bytes File;
        TPictureVerdict Verdict;
        std::uint32_t Width;
    } cases[] = {
        {"a large image in too few bytes",
         picturebytes::IconOf({honestSmall, dishonestLarge}, {0, 1}), TPictureVerdict::Dishonest,
         600},
        {"a small image in too few bytes",
         picturebytes::IconOf({dishonestSmall, honestLarge}, {0, 1}), TPictureVerdict::Fits, 48},
        {"a PNG too large among bitmaps",
         picturebytes::IconOf({honestSmall, picturebytes::PngWithData(30000, 30000, Bytes(8))},
                              {0, 1, 0}),
         TPictureVerdict::TooLarge, 30000},
    };
    for (const Case& c : cases) {
        const tk::TPictureSize r = ReadPictureSize(c.File.data(), c.File.size());
        EXPECT_EQ(r.Verdict, c.Verdict) << c.Name;
        EXPECT_EQ(r.Width, c.Width) << c.Name;
    }
}

TEST(DecoderInput, AnIconReachesTheDecoderWithTheImageItShowsOnly) {
    // 65,535 entries over one PNG: the decoder opened every one.
    const Bytes png = picturebytes::PngBlack(256, 256);
    const Bytes many = picturebytes::IconOf({png}, std::vector<unsigned>(65535, 0));
    const Bytes given = Given(many);
    ASSERT_EQ(given.size(), 22 + png.size());
    EXPECT_EQ(given[4] | given[5] << 8, 1); // one entry
    EXPECT_EQ(given[6], 0);                 // the first of equals
    EXPECT_EQ(Le32At(given, 14), png.size());
    EXPECT_EQ(Le32At(given, 18), 22u);
    EXPECT_TRUE(std::equal(png.begin(), png.end(), given.begin() + 22));

    // The largest image, the first of equals, wherever it lies; a cursor stays a cursor.
    const Bytes bitmap48 = IconDib(48, 48, 48 * 48 * 4);
    Bytes mixed =
        picturebytes::IconOf({picturebytes::PngBlack(16, 16), bitmap48,
                              picturebytes::PngBlack(32, 32), picturebytes::PngBlack(48, 48)},
                             {2, 3, 0, 1});
    mixed[2] = 2;
    const Bytes chosen = Given(mixed);
    ASSERT_EQ(chosen.size(), 22 + picturebytes::PngBlack(48, 48).size());
    EXPECT_EQ(chosen[2], 2);
    EXPECT_EQ(chosen[6], 1); // the entry of index 1
    EXPECT_EQ(Le32At(chosen, 18), 22u);

    // A PNG image is bounded as a PNG file is.
    Bytes withText = picturebytes::PngBlack(16, 16);
    picturebytes::InsertChunk(withText, "zTXt", Bytes(9000, 1));
    const Bytes bounded = Given(picturebytes::IconOf({withText}, {0}));
    EXPECT_EQ(Le32At(bounded, 14), picturebytes::PngBlack(16, 16).size());
    EXPECT_EQ(Bytes(bounded.begin() + 22, bounded.end()), picturebytes::PngBlack(16, 16));

    // An image that claims more bytes than the file has goes as far as the file does.
    Bytes cut = picturebytes::IconOf({bitmap48}, {0});
    cut.resize(cut.size() - 100);
    const Bytes shortImage = Given(cut);
    EXPECT_EQ(Le32At(shortImage, 14), cut.size() - 22);
    EXPECT_EQ(shortImage.size(), cut.size());
}

TEST(DecoderInput, AGifReachesTheDecoderWithItsFirstFrameOnly) {
    TGifFrame a, b;
    a.Width = 3, a.Height = 2, a.Indices = {0, 1, 2, 3, 2, 1};
    b.Left = 1;
    // A graphic control extension before the first image (its transparency) stays with it.
    const auto withControl = [](Bytes G) {
        G.insert(G.begin() + 13 + 12, {0x21, 0xF9, 4, 1, 0, 0, 3, 0});
        return G;
    };
    const Bytes first = picturebytes::Gif(5, 4, {a});
    std::vector<TGifFrame> frames(10000, b);
    frames[0] = a;
    EXPECT_EQ(Given(picturebytes::Gif(5, 4, frames)), first);
    EXPECT_EQ(Given(withControl(picturebytes::Gif(5, 4, {a, b}))), withControl(first));

    // A first frame that cannot be followed to its end goes as the file is: the decoder decides.
    for (Bytes damaged : {Bytes(first.begin(), first.end() - 4), first}) {
        if (damaged.size() == first.size()) damaged[13 + 12] = 0x77; // no block starts so
        bool whole = false;
        EXPECT_EQ(Given(damaged, &whole), damaged);
        EXPECT_TRUE(whole);
    }
}

// The chunk types of a PNG, in order.
std::vector<std::string> ChunkTypes(const Bytes& Png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= Png.size();) {
        const std::uint32_t n = Png[at] << 24 | Png[at + 1] << 16 | Png[at + 2] << 8 | Png[at + 3];
        types.emplace_back(Png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           Png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        at += 12 + std::size_t{n};
    }
    return types;
}

TEST(DecoderInput, APngReachesTheDecoderWithoutLargeTextAndProfileChunks) {
    // Chunks as a bomb writes them, and as honest files do. Inserted after IHDR in this order, so
    // they stand in the file in the reverse one.
    struct Insert {
        const char* Type;
        std::size_t Bytes;
        bool Kept;
    } inserts[] = {
        {"zTXt", 9000, false},
        {"tEXt", 20, true},
        {"iCCP", tk::MaxPngTextChunk, true},
        {"iTXt", tk::MaxPngTextChunk + 1, false},
        {"tRNS", 100000, true}, // not text: every other chunk stays, whatever its size
        {"iCCP", 60000, false},
    };
    Bytes bomb = picturebytes::PngBlack(64, 48), expected = bomb;
    bomb.insert(bomb.end(), {1, 2, 3}); // after IEND: nothing reaches the decoder
    for (const Insert& i : inserts) {
        picturebytes::InsertChunk(bomb, i.Type, Bytes(i.Bytes, 0x5A));
        if (i.Kept) picturebytes::InsertChunk(expected, i.Type, Bytes(i.Bytes, 0x5A));
    }
    for (int k = 0; k < 20; ++k) picturebytes::InsertChunk(bomb, "zTXt", Bytes(9000, 1));
    EXPECT_EQ(Given(bomb), expected);

    // Small text chunks reach it while they come to the bound in all, chunk frames counted.
    Bytes many = picturebytes::PngBlack(64, 48);
    for (int k = 0; k < 100; ++k) picturebytes::InsertChunk(many, "tEXt", Bytes(1000, 'a'));
    const std::vector<std::string> types = ChunkTypes(Given(many));
    const auto kept = std::count(types.begin(), types.end(), "tEXt");
    EXPECT_EQ(kept, static_cast<std::ptrdiff_t>(tk::MaxPngTextBytes / 1012));
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");

    // From a chunk cut short on, the rest goes as it is.
    Bytes cut = bomb;
    cut.resize(33 + 8 + 4000); // inside the first zTXt
    EXPECT_EQ(Given(cut), cut);
}

TEST(DecoderInput, OtherFormatsGoAsTheyAreAndEveryCutIsReadWithinItsBytes) {
    for (const Bytes& f : {Tiff(false, 9, 9), Bytes(100, 0x5A), Bytes{}}) {
        bool whole = false;
        EXPECT_EQ(Given(f, &whole), f);
        EXPECT_TRUE(whole);
    }
    // A refused picture is judged so and nothing is made for it.
    const Bytes huge = picturebytes::PngWithData(20000, 20000, Bytes(8));
    TCountingFile h{huge};
    const tk::TDecoderInput in = tk::ReadDecoderInput(h.Reader(), huge.size());
    EXPECT_EQ(in.Size.Verdict, TPictureVerdict::TooLarge);
    EXPECT_TRUE(in.Bytes.Whole());

    // Every cut of these files (the sanitizers watch) gives at most the file and a directory.
    Bytes png = picturebytes::PngBlack(16, 16);
    picturebytes::InsertChunk(png, "zTXt", Bytes(9000, 1));
    TGifFrame a, b;
    b.Left = 1;
    for (const Bytes& f :
         {png, picturebytes::Gif(4, 4, {a, b}),
          picturebytes::IconOf({IconDib(16, 16, 1024), picturebytes::PngBlack(20, 20)},
                               {0, 1, 1})}) {
        for (std::size_t n = 0; n <= f.size(); n += 1 + n / 64) {
            const Bytes cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_LE(Given(cut).size(), n + 22) << n;
        }
    }
}

} // namespace
