#include <gtest/gtest.h>

#include <cstring>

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
