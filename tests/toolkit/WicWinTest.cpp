// The system's image decoders: pictures written at test time by the system's own encoders (or by
// hand where it has none), decoded back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureBytes.h"
#include "TestFolder.h"
#include "WicFixture.h"
#include "WinTestSupport.h"
#include "app/LoadPicture.h"
#include "toolkit/SysUtils.h"
#include "toolkit/WicDecoder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using wicfixture::Encode;
using wicfixture::TFrame;
using wintest::Near;
using wintest::PixelOf;

constexpr std::uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF,
                        Clear = 0x00000000, HalfBlue = 0x800000FF;
constexpr COLORREF Back = RGB(10, 200, 30);

// A 3 x 2 picture without symmetry: red, clear, half-transparent blue over green, blue, white.
TFrame Asymmetric() {
    return {3, 2, {Red, Clear, HalfBlue, Green, Blue, White}};
}

void Put16(Bytes& B, unsigned V) {
    B.insert(B.end(), {static_cast<unsigned char>(V), static_cast<unsigned char>(V >> 8)});
}
void Put32(Bytes& B, std::uint32_t V) {
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

// An icon file by hand (the system has no icon encoder): 32-bit images with alpha.
Bytes Icon(const std::vector<TFrame>& Images) {
    Bytes head, data;
    Put16(head, 0), Put16(head, 1), Put16(head, static_cast<unsigned>(Images.size()));
    for (const TFrame& f : Images) {
        const unsigned maskStride = ((f.Width + 31) / 32) * 4;
        const std::uint32_t size = 40 + f.Width * f.Height * 4 + maskStride * f.Height;
        head.insert(head.end(), {static_cast<unsigned char>(f.Width),
                                 static_cast<unsigned char>(f.Height), 0, 0});
        Put16(head, 1), Put16(head, 32), Put32(head, size);
        Put32(head, static_cast<std::uint32_t>(6 + 16 * Images.size() + data.size()));
        Put32(data, 40), Put32(data, f.Width), Put32(data, f.Height * 2); // the mask counts too
        Put16(data, 1), Put16(data, 32);
        for (int k = 0; k < 6; ++k) Put32(data, 0);
        for (int y = f.Height - 1; y >= 0; --y)
            for (int x = 0; x < f.Width; ++x) Put32(data, f.Pixels[y * f.Width + x]);
        data.insert(data.end(), maskStride * f.Height, 0);
    }
    head.insert(head.end(), data.begin(), data.end());
    return head;
}

// A GIF by hand whose only frame, 2 x 2, lies at (1, 1) of a 4 x 3 logical screen.
Bytes GifWithPlacedFrame() {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, 4), Put16(b, 3);
    b.insert(b.end(), {0x81, 0, 0});                                     // a global table of 4
    b.insert(b.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}); // red green blue white
    b.push_back(0x2C);
    Put16(b, 1), Put16(b, 1), Put16(b, 2), Put16(b, 2);
    b.insert(b.end(), {0, 2}); // no local table; LZW codes start at 3 bits
    // Clear, red, blue, clear, white, green, end: a clear before the table grows keeps every code
    // 3 bits wide.
    std::uint32_t bits = 0;
    int n = 0;
    for (unsigned code : {4, 0, 2, 4, 3, 1, 5}) bits |= code << n, n += 3;
    b.push_back(static_cast<unsigned char>((n + 7) / 8));
    for (int k = 0; k < n; k += 8) b.push_back(static_cast<unsigned char>(bits >> k));
    b.insert(b.end(), {0, 0x3B});
    return b;
}

std::uint32_t Crc32(const unsigned char* P, std::size_t N) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < N; ++i) {
        c ^= P[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
}

// A PNG whose well-formed header claims Width x Height and which then ends.
Bytes PngClaiming(std::uint32_t Width, std::uint32_t Height) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const std::size_t type = b.size();
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    for (std::uint32_t v : {Width, Height})
        for (int s : {24, 16, 8, 0}) b.push_back(static_cast<unsigned char>(v >> s));
    b.insert(b.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, no interlace
    const std::uint32_t crc = Crc32(b.data() + type, b.size() - type);
    for (int s : {24, 16, 8, 0}) b.push_back(static_cast<unsigned char>(crc >> s));
    b.insert(b.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    return b;
}

// The TIFF with its strip offsets (tag 273) pointing far beyond its end.
Bytes StripsOutside(Bytes Tiff) {
    const auto u16 = [&](std::size_t i) { return Tiff[i] | Tiff[i + 1] << 8; };
    if (Tiff.size() < 8 || Tiff[0] != 'I') return Tiff;
    const std::size_t ifd = u16(4) | static_cast<std::size_t>(u16(6)) << 16;
    if (ifd + 2 > Tiff.size()) return Tiff;
    for (std::size_t e = ifd + 2, n = u16(ifd); n > 0 && e + 12 <= Tiff.size(); --n, e += 12) {
        if (u16(e) != 273) continue;
        // One strip: the value itself; several: the first entry of the list it points at.
        std::size_t at = e + 8;
        if (u16(e + 4) != 1) at = u16(e + 8) | static_cast<std::size_t>(u16(e + 10)) << 16;
        const bool shortValue = u16(e + 2) == 3;
        if (at + 4 <= Tiff.size()) Tiff[at + (shortValue ? 1 : 3)] = shortValue ? 0xFF : 0x7F;
    }
    return Tiff;
}

COLORREF Expected(std::uint32_t Argb) {
    const unsigned a = Argb >> 24;
    const auto over = [a](unsigned c, unsigned back) {
        return (c * a + back * (255 - a) + 127) / 255;
    };
    return RGB(over((Argb >> 16) & 0xFF, GetRValue(Back)),
               over((Argb >> 8) & 0xFF, GetGValue(Back)), over(Argb & 0xFF, GetBValue(Back)));
}

void ExpectPicture(TBitmap& B, const TFrame& F) {
    ASSERT_EQ(B.GetWidth(), F.Width);
    ASSERT_EQ(B.GetHeight(), F.Height);
    for (int y = 0; y < F.Height; ++y)
        for (int x = 0; x < F.Width; ++x)
            EXPECT_PRED3(Near, PixelOf(B, x, y), Expected(F.Pixels[y * F.Width + x]), 1)
                << "at " << x << "," << y;
}

TEST(Wic, DecodesEachFormatOverTheBackground) {
    const TFrame pic = Asymmetric();
    // GIF knows only opaque or fully clear colours: its fixture keeps the opaque ones.
    const TFrame opaque{3, 2, {Red, Blue, Green, Green, Blue, White}};
    const TFrame second{3, 2, std::vector<std::uint32_t>(6, White)};
    const struct {
        const char* Name;
        Bytes Data;
        TFrame Shown;
    } cases[] = {
        {"png", Encode(GUID_ContainerFormatPng, {pic}), pic},
        {"tiff", Encode(GUID_ContainerFormatTiff, {pic}), pic},
        {"gif, first of two frames", Encode(GUID_ContainerFormatGif, {opaque, second}), opaque},
        {"icon, its largest image", Icon({{1, 1, {Green}}, pic, {2, 1, {Blue, Red}}}), pic},
        {"gif frame inside its screen",
         GifWithPlacedFrame(),
         {4, 3, {Clear, Clear, Clear, Clear, Clear, Red, Blue, Clear, Clear, White, Green, Clear}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Data.empty()) << "the fixture could not be written";
        TBitmap b;
        ASSERT_TRUE(WicLoadFromMemory(c.Data.data(), c.Data.size(), &b, Back));
        ExpectPicture(b, c.Shown);
        // What reaches the wallpaper is a 24-bit picture.
        BITMAP bm{};
        ASSERT_NE(GetObjectW(b.GetHandle(), sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmBitsPixel * bm.bmPlanes, 24);
    }
}

TEST(Wic, ALargePictureComesThroughInStrips) {
    // Taller than one strip of rows: every strip lands in its own rows.
    TFrame big{700, 500, {}};
    for (int y = 0; y < big.Height; ++y)
        for (int x = 0; x < big.Width; ++x)
            big.Pixels.push_back(0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | (x + y) % 251);
    const Bytes png = Encode(GUID_ContainerFormatPng, {big});
    TBitmap b;
    ASSERT_TRUE(WicLoadFromMemory(png.data(), png.size(), &b, Back));
    ASSERT_EQ(b.GetWidth(), 700);
    ASSERT_EQ(b.GetHeight(), 500);
    for (const auto& [x, y] : {std::pair{0, 0}, {699, 0}, {0, 499}, {699, 499}, {351, 374}})
        EXPECT_EQ(PixelOf(b, x, y), Expected(big.Pixels[y * big.Width + x])) << x << "," << y;
}

TEST(Wic, BadInputGivesFalseAndKeepsThePicture) {
    const TFrame pic = Asymmetric();
    const Bytes png = Encode(GUID_ContainerFormatPng, {pic});
    const Bytes gif =
        Encode(GUID_ContainerFormatGif, {{3, 2, {Red, Blue, Green, Green, Blue, White}}});
    const Bytes tiff = Encode(GUID_ContainerFormatTiff, {pic});
    const auto half = [](const Bytes& B) { return Bytes(B.begin(), B.begin() + B.size() / 2); };
    const Bytes tiffOutside = StripsOutside(tiff);
    ASSERT_NE(tiffOutside, tiff);
    const struct {
        const char* Name;
        Bytes Data;
    } cases[] = {
        {"truncated png", half(png)},
        {"truncated gif", half(gif)},
        {"truncated tiff", half(tiff)},
        {"tiff whose pixel rows lie outside the file", tiffOutside},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"png claiming 0 x 5", PngClaiming(0, 5)},
        {"gif header and junk", {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 1, 2}},
        {"not a picture", Bytes(100, 0x5A)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b;
        b.SetSize(4, 4);
        EXPECT_FALSE(WicLoadFromMemory(c.Data.data(), c.Data.size(), &b, Back));
        EXPECT_EQ(b.GetWidth(), 4);
        EXPECT_EQ(b.GetHeight(), 4);
    }
    TBitmap b;
    EXPECT_FALSE(WicLoadFromMemory(nullptr, 10, &b, Back));
    EXPECT_FALSE(WicLoadFromMemory(png.data(), png.size(), nullptr, Back));
    EXPECT_FALSE(WicLoadFromFile("", &b, Back));
    EXPECT_TRUE(b.GetEmpty());
}

// The message a refused picture raises, or "" when it raises none.
template <class F> std::string Refusal(F Call) {
    try {
        Call();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return "";
}

TEST(Wic, PicturesThatClaimTooMuchAreRefusedBeforeTheDecoderOpensThem) {
    const Bytes pngBomb = picturebytes::PngWithData(20000, 20000, Bytes(1200000, 0));
    Bytes pngShort = picturebytes::PngWithData(16000, 16000, Bytes(100, 0));
    Bytes iconBomb = Icon({{1, 1, {Green}}});
    // The icon's only image replaced by a PNG that claims 30000 x 30000.
    const Bytes inner = picturebytes::PngWithData(30000, 30000, Bytes(16, 0));
    iconBomb.resize(22);
    iconBomb.insert(iconBomb.end(), inner.begin(), inner.end());
    iconBomb[14] = static_cast<unsigned char>(inner.size()), iconBomb[15] = 0;
    const struct {
        const char* Name;
        Bytes Data;
        const char* Message;
    } cases[] = {
        {"png of 20000 x 20000 in 1.2 MB", pngBomb,
         "Picture too large: 20000 x 20000 pixels (PNG); at most 268,435,456 pixels are read"},
        {"png claiming 1 << 30 square", PngClaiming(1u << 30, 1u << 30),
         "Picture too large: 1073741824 x 1073741824 pixels (PNG); at most 268,435,456 pixels "
         "are read"},
        {"png of 16000 x 16000 in 100 bytes", pngShort,
         "Picture damaged: its file is too short for 16000 x 16000 pixels (PNG)"},
        {"a pixel far out on a screen of 60000 x 11000",
         picturebytes::Gif(60000, 11000, {{59999, 10999, 1, 1, {}}}),
         "Picture too large: 60000 x 11000 pixels (GIF); at most 268,435,456 pixels are read"},
        {"icon holding a png of 30000 x 30000", iconBomb,
         "Picture too large: 30000 x 30000 pixels (ICO); at most 268,435,456 pixels are read"},
    };
    testfolder::TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b;
        b.SetSize(4, 4);
        EXPECT_EQ(Refusal([&] { WicLoadFromMemory(c.Data.data(), c.Data.size(), &b, Back); }),
                  c.Message);
        dir.Write("bomb.png", c.Data);
        EXPECT_EQ(Refusal([&] { WicLoadFromFile(dir.Path() + "bomb.png", &b, Back); }), c.Message);
        bool asked = false;
        EXPECT_EQ(Refusal([&] {
                      WicDecodeFile(dir.Path() + "bomb.png", Back, [&](int, int) {
                          asked = true;
                          return nullptr;
                      });
                  }),
                  c.Message);
        EXPECT_FALSE(asked);
        EXPECT_EQ(b.GetWidth(), 4);
        EXPECT_EQ(b.GetHeight(), 4);
    }
}

TEST(Wic, AGifIsShownAsFarAsItsFramesReach) {
    // A few dozen bytes claiming a logical screen of 60000 x 11000 (2 GB at 24 bits) around one
    // green pixel: the picture is that pixel, with the room before it. (A screen its frames'
    // bytes could fill keeps its margins: "gif frame inside its screen" above.)
    const struct {
        const char* Name;
        Bytes Data;
        TFrame Shown;
    } cases[] = {
        {"one pixel on 60000 x 11000",
         picturebytes::Gif(60000, 11000, {{0, 0, 1, 1, {2}}}),
         {1, 1, {Green}}},
        {"one pixel on 300 x 200",
         picturebytes::Gif(300, 200, {{0, 0, 1, 1, {2}}}),
         {1, 1, {Green}}},
        {"a pixel at (2, 1) of 60000 x 11000",
         picturebytes::Gif(60000, 11000, {{2, 1, 1, 1, {1}}}),
         {3, 2, {Clear, Clear, Clear, Clear, Clear, Blue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b;
        ASSERT_TRUE(WicLoadFromMemory(c.Data.data(), c.Data.size(), &b, Back));
        ExpectPicture(b, c.Shown);
    }
}

TEST(Wic, OnlyWhatThePictureShowsReachesTheDecoder) {
    const TFrame pic = Asymmetric();
    const TFrame opaque{3, 2, {Red, Blue, Green, Green, Blue, White}};
    const TFrame second{3, 2, std::vector<std::uint32_t>(6, White)};
    // The decoder read every frame as it opened the file: one cut short failed the first.
    Bytes gif = Encode(GUID_ContainerFormatGif, {opaque, second});
    gif.resize(gif.size() - 4);
    // 2000 entries over one small PNG, and the bitmap shown.
    const Bytes small = Encode(GUID_ContainerFormatPng, {{1, 1, {Green}}});
    const Bytes iconBitmap = Icon({pic});
    const std::vector<Bytes> images = {small, Bytes(iconBitmap.begin() + 22, iconBitmap.end())};
    std::vector<unsigned> entries(2000, 0);
    entries[1000] = 1;
    // Text chunks far beyond the bounds, one inflating to 8 MB.
    Bytes png = Encode(GUID_ContainerFormatPng, {pic});
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes zeros = picturebytes::DeflatedZeros(8 << 20);
    text.insert(text.end(), zeros.begin(), zeros.end());
    for (int k = 0; k < 5; ++k) picturebytes::InsertChunk(png, "zTXt", text);
    picturebytes::InsertChunk(png, "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'a'});
    const struct {
        const char* Name;
        Bytes Data;
        TFrame Shown;
    } cases[] = {
        {"gif whose second frame is cut short", gif, opaque},
        {"icon of 2000 entries", picturebytes::IconOf(images, entries), pic},
        {"png with large text chunks", png, pic},
    };
    testfolder::TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b;
        ASSERT_TRUE(WicLoadFromMemory(c.Data.data(), c.Data.size(), &b, Back));
        ExpectPicture(b, c.Shown);
        // The file takes the same path, and so does the picture loader (the list's preview and
        // the open dialog's).
        dir.Write("picture.bin", c.Data);
        TBitmap f;
        ASSERT_TRUE(WicLoadFromFile(dir.Path() + "picture.bin", &f, Back));
        ExpectPicture(f, c.Shown);
        TBitmap l;
        LoadPicture(dir.Path() + "picture.bin", &l, nullptr);
        EXPECT_EQ(l.GetWidth(), c.Shown.Width);
    }
}

TEST(Wic, AnHonestPictureOf100MegapixelsStillLoads) {
    testfolder::TTempDir dir;
    dir.Write("large.png", picturebytes::PngBlack(10000, 10000));
    std::vector<std::uint8_t> bits;
    int width = 0, height = 0;
    ASSERT_TRUE(WicDecodeFile(dir.Path() + "large.png", Back, [&](int W, int H) {
        width = W, height = H;
        bits.assign(static_cast<std::size_t>((W * 3 + 3) & ~3) * H, 0xAB);
        return bits.data();
    }));
    EXPECT_EQ(width, 10000);
    EXPECT_EQ(height, 10000);
    for (std::size_t at : {std::size_t{0}, bits.size() / 2, bits.size() - 4})
        EXPECT_EQ(bits[at], 0) << at;
}

TEST(Wic, FilesByUnicodeNameAndThroughThePictureLoader) {
    testfolder::TTempDir dir;
    const TFrame pic = Asymmetric();
    // A name the system's code page cannot hold must reach the system whole.
    const std::string name = dir.Path() + "表_한국어_😀.png";
    dir.Write("表_한국어_😀.png", Encode(GUID_ContainerFormatPng, {pic}));
    TBitmap b;
    ASSERT_TRUE(WicLoadFromFile(name, &b, Back));
    ExpectPicture(b, pic);
    EXPECT_FALSE(WicLoadFromFile(dir.Path() + "missing.png", &b, Back));
    EXPECT_EQ(b.GetWidth(), 3);

    // The loader asks the system's decoders only when told to; transparent parts then show the
    // desktop's background colour.
    TBitmap off;
    LoadPicture(name, &off, nullptr, {.SystemDecoders = false});
    EXPECT_TRUE(off.GetEmpty());
    TBitmap on;
    LoadPicture(name, &on, nullptr);
    ASSERT_EQ(on.GetWidth(), 3);
    EXPECT_EQ(PixelOf(on, 1, 0), GetSysColor(COLOR_BACKGROUND));
}

TEST(Wic, PatternsOfTheInstalledDecoders) {
    const std::string list = WicFilePatterns();
    std::vector<std::string> patterns;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        patterns.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const char* p : {"*.png", "*.gif", "*.tif"}) {
        bool found = false;
        for (const std::string& q : patterns) found = found || _stricmp(q.c_str(), p) == 0;
        EXPECT_TRUE(found) << p << " in " << list;
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        EXPECT_EQ(patterns[i].rfind("*.", 0), 0u) << patterns[i];
        EXPECT_EQ(patterns[i].find_first_of("|,; "), std::string::npos) << patterns[i];
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(_stricmp(patterns[i].c_str(), patterns[j].c_str()), 0)
                << "twice: " << patterns[i];
    }
}

} // namespace
