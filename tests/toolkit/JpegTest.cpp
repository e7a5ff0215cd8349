#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "JpegFixture.h"
#include "toolkit/Jpeg.h"
#include "toolkit/SysUtils.h"

namespace {

using jpegfixture::Bytes;

void Load(TJPEGImage& j, const Bytes& b) {
    TMemoryStream s(b);
    j.LoadFromStream(s);
}

// Decodes into a DIB buffer whose every byte starts as 0xEE.
std::vector<std::uint8_t> Decode(TJPEGImage& j) {
    std::vector<std::uint8_t> dib(static_cast<size_t>(j.Stride() * j.GetHeight()), 0xEE);
    j.DecodeTo24BitDIB(dib.data(), static_cast<std::int64_t>(dib.size()));
    return dib;
}

void ExpectNear(const std::uint8_t* bgr, int b, int g, int r, const std::string& where) {
    EXPECT_NEAR(bgr[0], b, 6) << where;
    EXPECT_NEAR(bgr[1], g, 6) << where;
    EXPECT_NEAR(bgr[2], r, 6) << where;
}

TEST(Jpeg, DecodesBottomUpBgrRowsWithPadding) {
    // 33 pixels: 99 bytes of colour and one byte of padding per row; 9 rows so that the top and
    // bottom differ: the top row of blocks (rows 0-7) is coloured, the last row is black.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes file = jpegfixture::Make(
            33, 9, [](int x, int y, int c) { return y < 8 ? jpegfixture::Blocks(x, y, c) : 0; },
            {JCS_RGB, progressive});
        TJPEGImage j;
        Load(j, file);
        ASSERT_EQ(j.GetWidth(), 33);
        ASSERT_EQ(j.GetHeight(), 9);
        EXPECT_FALSE(j.GetEmpty());
        EXPECT_EQ(j.Stride(), 100);
        const auto dib = Decode(j);
        const std::uint8_t* top = dib.data() + 8 * 100; // the DIB's last row is the picture's top
        ExpectNear(top + 0 * 3, 0, 0, 255, "red");
        ExpectNear(top + 8 * 3, 0, 255, 0, "green");
        ExpectNear(top + 16 * 3, 255, 0, 0, "blue");
        ExpectNear(top + 24 * 3, 255, 255, 255, "white");
        ExpectNear(dib.data() + 3, 0, 0, 0, "bottom row");
        EXPECT_EQ(dib[99], 0xEE) << "padding is not picture";
    }
}

TEST(Jpeg, GreyAndCmykPicturesBecomeBgr) {
    TJPEGImage grey;
    Load(grey, jpegfixture::Make(8, 8, [](int, int, int) { return 100; }, {JCS_GRAYSCALE}));
    ExpectNear(Decode(grey).data(), 100, 100, 100, "grey");

    // libjpeg writes CMYK with Adobe's marker, whose files store inverted inks: red is
    // C x K / 255, so (255, 0, 0, 255) is pure red.
    TJPEGImage cmyk;
    Load(cmyk, jpegfixture::Make(
                   8, 8, [](int, int, int c) { return std::uint8_t(c == 0 || c == 3 ? 255 : 0); },
                   {JCS_CMYK}));
    ExpectNear(Decode(cmyk).data(), 0, 0, 255, "cmyk red");
}

TEST(Jpeg, BadFilesRaiseTheDecodersMessageAndKeepThePicture) {
    TJPEGImage j;
    Load(j, jpegfixture::Make(16, 8, jpegfixture::Blocks));
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message; // empty: any message
    } cases[] = {
        {"bitmap file", Bytes{'B', 'M', 0, 0, 0, 0}, "Not a JPEG file: starts with 0x42 0x4d"},
        {"empty", Bytes{}, ""},
        {"header only", Bytes{0xFF, 0xD8}, ""},
    };
    // A frame header that declares a width of 0.
    Bytes zeroWidth = jpegfixture::Make(8, 8, jpegfixture::Blocks);
    for (size_t i = 0; i + 8 < zeroWidth.size(); ++i)
        if (zeroWidth[i] == 0xFF && zeroWidth[i + 1] == 0xC0) {
            zeroWidth[i + 7] = zeroWidth[i + 8] = 0;
            break;
        }
    for (const Case& c : cases) {
        try {
            Load(j, c.bytes);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EInvalidGraphic& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(e.Message(), c.message) << c.what;
            }
            EXPECT_FALSE(e.Message().empty()) << c.what;
        }
        EXPECT_EQ(j.GetWidth(), 16) << c.what;
    }
    EXPECT_THROW(Load(j, zeroWidth), EInvalidGraphic);
    EXPECT_EQ(Decode(j).size(), 48u * 8);
}

TEST(Jpeg, DamagedPictureDataNeverCrashes) {
    const Bytes good = jpegfixture::Make(40, 24, jpegfixture::Blocks, {JCS_RGB, true});
    // Cut short: refused; flipped bytes: decoded or refused, never a crash or a write outside
    // the buffer (the sanitizer builds check that); stray bytes before the end marker leave
    // the picture whole, and it decodes.
    Bytes stray = good;
    stray.insert(stray.end() - 2, {0x12, 0x34, 0x56});
    std::vector<Bytes> damaged{
        Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), stray};
    std::srand(7);
    for (int n = 0; n < 50; ++n) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k) b[200 + std::rand() % (b.size() - 200)] ^= 0x5A;
        damaged.push_back(b);
    }
    int decoded = 0;
    for (const Bytes& b : damaged) {
        TJPEGImage j;
        try {
            Load(j, b);
            Decode(j);
            ++decoded;
        } catch (const EInvalidGraphic&) {
        }
    }
    EXPECT_GT(decoded, 0) << "some damaged files still decode";
}

// A picture with enough detail that half of its file is well inside the scan data.
std::uint8_t Texture(int x, int y, int c) {
    return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) ^ (x * y));
}

Bytes Cut(const Bytes& b, size_t size) {
    return Bytes(b.begin(), b.begin() + static_cast<long>(size));
}

// Offset of the last marker FF code in the file.
size_t LastMarker(const Bytes& b, std::uint8_t code) {
    size_t at = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == code) at = i;
    return at;
}

TEST(Jpeg, AFileThatEndsBeforeThePictureIsRefused) {
    const Bytes baseline = jpegfixture::Make(64, 48, Texture);
    const Bytes progressive = jpegfixture::Make(64, 48, Texture, {JCS_RGB, true});
    Bytes withEnd = Cut(baseline, baseline.size() / 2);
    withEnd.insert(withEnd.end(), {0xFF, 0xD9});
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"baseline cut in half", Cut(baseline, baseline.size() / 2)},
        {"baseline cut a few bytes into its data", Cut(baseline, LastMarker(baseline, 0xDA) + 40)},
        {"baseline cut, then an end marker", withEnd},
        {"progressive cut in half", Cut(progressive, progressive.size() / 2)},
        {"progressive without its last scan", Cut(progressive, LastMarker(progressive, 0xDA))},
    };
    for (const Case& c : cases) {
        TJPEGImage j;
        Load(j, c.bytes); // the header is whole
        try {
            Decode(j);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "JPEG file ends before the picture does") << c.what;
        }
    }

    // Only the end marker missing: every row is there, so the picture is whole.
    TJPEGImage whole, noEnd;
    Load(whole, baseline);
    Load(noEnd, Cut(baseline, baseline.size() - 2));
    EXPECT_EQ(Decode(noEnd), Decode(whole));
}

// The frame header's height and width: the two 16-bit fields after length and precision.
Bytes WithSize(Bytes b, int width, int height) {
    for (size_t i = 0; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xCF && b[i + 1] != 0xC4 &&
            b[i + 1] != 0xC8 && b[i + 1] != 0xCC) {
            b[i + 5] = static_cast<std::uint8_t>(height >> 8), b[i + 6] = std::uint8_t(height);
            b[i + 7] = static_cast<std::uint8_t>(width >> 8), b[i + 8] = std::uint8_t(width);
            return b;
        }
    ADD_FAILURE() << "no frame header";
    return b;
}

TEST(Jpeg, ASmallFileClaimingAHugePictureIsRefusedOnLoading) {
    struct Case {
        const char* what;
        jpegfixture::Options options;
    } cases[] = {
        {"baseline", {}},
        {"grey", {JCS_GRAYSCALE}},
        {"progressive", {JCS_RGB, true}},
        {"arithmetic", {JCS_RGB, false, 100, true}},
    };
    for (const Case& c : cases) {
        const Bytes file =
            WithSize(jpegfixture::Make(16, 16, jpegfixture::Blocks, c.options), 20000, 15000);
        TJPEGImage j;
        Load(j, jpegfixture::Make(8, 8, jpegfixture::Blocks));
        try {
            Load(j, file);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "JPEG file is too short for a picture of 20000 x 15000 pixels")
                << c.what;
        }
        EXPECT_EQ(j.GetWidth(), 8) << c.what << ": the image keeps its picture";
    }
}

TEST(Jpeg, HonestPicturesOfAHundredMegapixelsLoad) {
    // One flat grey is the least data a picture can have: 105 megapixels in 1.2 MB here.
    const Bytes flat = jpegfixture::Make(10240, 10240, [](int, int, int) { return 90; },
                                         {JCS_GRAYSCALE, false, 50});
    TJPEGImage j;
    Load(j, flat);
    EXPECT_EQ(j.GetWidth(), 10240);
    EXPECT_EQ(j.GetHeight(), 10240);
    // A flat progressive file is as close to its floor at any size.
    TJPEGImage p;
    Load(p, jpegfixture::Make(2048, 2048, [](int, int, int) { return 90; },
                              {JCS_GRAYSCALE, true, 50}));
    EXPECT_EQ(p.GetWidth(), 2048);
    // Arithmetic coding needs next to nothing for it: 127 bytes.
    TJPEGImage a;
    Load(a, jpegfixture::Make(2048, 2048, [](int, int, int) { return 90; },
                              {JCS_GRAYSCALE, false, 50, true}));
    EXPECT_EQ(a.GetWidth(), 2048);
}

// Blocks of 8 x 8 in the stored file, two across and three down:
//   R G
//   B W
//   K Y
const char StoredBlocks[3][3] = {"RG", "BW", "KY"};

std::uint8_t Rgb(char block, int c) {
    switch (block) {
    case 'R':
        return c == 0 ? 255 : 0;
    case 'G':
        return c == 1 ? 255 : 0;
    case 'B':
        return c == 2 ? 255 : 0;
    case 'W':
        return 255;
    case 'Y':
        return c == 2 ? 0 : 255;
    default:
        return 0;
    }
}

TEST(Jpeg, ExifOrientationShowsThePictureAsTheCameraWasHeld) {
    struct Case {
        Bytes exif;
        std::vector<std::string> shown; // block rows as the picture is shown
    } cases[] = {
        {jpegfixture::Exif(1), {"RG", "BW", "KY"}},
        {jpegfixture::Exif(2), {"GR", "WB", "YK"}},
        {jpegfixture::Exif(3, true), {"YK", "WB", "GR"}},
        {jpegfixture::Exif(4), {"KY", "BW", "RG"}},
        {jpegfixture::Exif(5), {"RBK", "GWY"}},
        {jpegfixture::Exif(6, true), {"KBR", "YWG"}},
        {jpegfixture::Exif(7), {"YWG", "KBR"}},
        {jpegfixture::Exif(8), {"GWY", "RBK"}},
        {jpegfixture::Exif(9), {"RG", "BW", "KY"}}, // not an orientation: as stored
        {Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0}, {"RG", "BW", "KY"}},
    };
    for (J_COLOR_SPACE space : {JCS_RGB, JCS_CMYK})
        for (const Case& c : cases) {
            jpegfixture::Options o{space};
            o.app1 = {Bytes{'h', 't', 't', 'p', 0}, c.exif}; // XMP comes first in many files
            const Bytes file = jpegfixture::Make(
                16, 24,
                [space](int x, int y, int k) {
                    // CMYK as Adobe stores it: inverted inks, so C = red with K = 255.
                    return space == JCS_CMYK && k == 3 ? 255 : Rgb(StoredBlocks[y / 8][x / 8], k);
                },
                o);
            const int across = static_cast<int>(c.shown[0].size());
            const int down = static_cast<int>(c.shown.size());
            const std::string what =
                std::string(space == JCS_CMYK ? "CMYK " : "RGB ") + c.shown[0] + "/" + c.shown[1];
            TJPEGImage j;
            Load(j, file);
            ASSERT_EQ(j.GetWidth(), across * 8) << what;
            ASSERT_EQ(j.GetHeight(), down * 8) << what;
            const auto dib = Decode(j);
            for (int by = 0; by < down; ++by)
                for (int bx = 0; bx < across; ++bx)
                    // Two pixels of each block, near opposite corners.
                    for (int d : {1, 6}) {
                        const int x = bx * 8 + d, y = by * 8 + (7 - d);
                        const char want = c.shown[static_cast<size_t>(by)][static_cast<size_t>(bx)];
                        const std::uint8_t* p =
                            dib.data() + (j.GetHeight() - 1 - y) * j.Stride() + x * 3;
                        ExpectNear(p, Rgb(want, 2), Rgb(want, 1), Rgb(want, 0),
                                   what + " at " + std::to_string(x) + "," + std::to_string(y));
                    }
        }
}

TEST(Jpeg, AutoOrientOffShowsThePictureAsStored) {
    jpegfixture::Options o;
    o.app1 = {jpegfixture::Exif(6)};
    TJPEGImage j;
    EXPECT_TRUE(j.GetAutoOrient());
    Load(j, jpegfixture::Make(
                16, 24, [](int x, int y, int k) { return Rgb(StoredBlocks[y / 8][x / 8], k); }, o));
    EXPECT_EQ(j.GetOrientation(), 6);
    EXPECT_EQ(j.GetWidth(), 24);
    j.SetAutoOrient(false);
    EXPECT_EQ(j.GetOrientation(), 6);
    ASSERT_EQ(j.GetWidth(), 16);
    ASSERT_EQ(j.GetHeight(), 24);
    const auto dib = Decode(j);
    ExpectNear(dib.data() + 23 * j.Stride() + 9 * 3, 0, 255, 0, "green block at the top right");
    ExpectNear(dib.data() + 0 * j.Stride() + 1 * 3, 0, 0, 0, "black block at the bottom left");
}

TEST(Jpeg, ScaledDecodingGivesASmallerPictureTheWayItIsShown) {
    // The blocks of StoredBlocks decoded at 1/2: 4 x 4 pixels each, upright or turned, from
    // colour and from CMYK files; the rows' count and padding follow the scaled size.
    struct Case {
        int orientation;
        std::vector<std::string> shown;
    } cases[] = {{1, {"RG", "BW", "KY"}}, {6, {"KBR", "YWG"}}, {3, {"YK", "WB", "GR"}}};
    for (J_COLOR_SPACE space : {JCS_RGB, JCS_CMYK})
        for (const Case& c : cases) {
            const std::string what =
                std::string(space == JCS_CMYK ? "CMYK " : "RGB ") + std::to_string(c.orientation);
            jpegfixture::Options o{space};
            o.app1 = {jpegfixture::Exif(c.orientation)};
            TJPEGImage j;
            Load(j, jpegfixture::Make(
                        16, 24,
                        [space](int x, int y, int k) {
                            return space == JCS_CMYK && k == 3 ? 255
                                                               : Rgb(StoredBlocks[y / 8][x / 8], k);
                        },
                        o));
            const int across = static_cast<int>(c.shown[0].size());
            const int down = static_cast<int>(c.shown.size());
            const TJPEGImage::TSize size = j.ScaledSize(4);
            ASSERT_EQ(size.Width, across * 4) << what;
            ASSERT_EQ(size.Height, down * 4) << what;
            const std::int64_t stride = j.ScaledStride(4);
            EXPECT_EQ(stride, (size.Width * 3 + 3) / 4 * 4);
            std::vector<std::uint8_t> dib(static_cast<size_t>(stride * size.Height), 0xEE);
            int rows = 0;
            j.DecodeTo24BitDIB(
                dib.data(), static_cast<std::int64_t>(dib.size()),
                [&](const std::uint8_t*, std::int64_t, int Width, int Rows) {
                    // The rows as stored, before they are turned.
                    EXPECT_EQ(Width, c.orientation == 6 ? size.Height : size.Width);
                    rows += Rows;
                },
                4);
            EXPECT_EQ(rows, c.orientation == 6 ? size.Width : size.Height) << what;
            for (int by = 0; by < down; ++by)
                for (int bx = 0; bx < across; ++bx) {
                    const int x = bx * 4 + 2, y = by * 4 + 2;
                    const char want = c.shown[static_cast<size_t>(by)][static_cast<size_t>(bx)];
                    ExpectNear(dib.data() + (size.Height - 1 - y) * stride + x * 3, Rgb(want, 2),
                               Rgb(want, 1), Rgb(want, 0),
                               what + " block " + std::to_string(bx) + "," + std::to_string(by));
                }
            if (stride > size.Width * 3) {
                EXPECT_EQ(dib[static_cast<size_t>(size.Width * 3)], 0xEE) << "padding";
            }
        }
}

TEST(Jpeg, EveryScaleHasTheDecodersSizeAndTheSameChecks) {
    TJPEGImage j;
    Load(j, jpegfixture::Make(33, 9, Texture));
    for (int k = 1; k <= 8; ++k) {
        const TJPEGImage::TSize size = j.ScaledSize(k);
        EXPECT_EQ(size.Width, (33 * k + 7) / 8) << k;
        EXPECT_EQ(size.Height, (9 * k + 7) / 8) << k;
        std::vector<std::uint8_t> dib(static_cast<size_t>(j.ScaledStride(k) * size.Height));
        j.DecodeTo24BitDIB(dib.data(), static_cast<std::int64_t>(dib.size()), {}, k);
        // One byte short is refused before anything is written.
        EXPECT_THROW(
            j.DecodeTo24BitDIB(dib.data(), static_cast<std::int64_t>(dib.size()) - 1, {}, k),
            EInvalidOperation)
            << k;
    }
    EXPECT_EQ(j.ScaledSize(8).Width, j.GetWidth());
    std::vector<std::uint8_t> big(static_cast<size_t>(j.Stride() * j.GetHeight()));
    for (int bad : {0, 9, -1}) {
        EXPECT_EQ(j.ScaledSize(bad).Width, 0);
        EXPECT_THROW(j.DecodeTo24BitDIB(big.data(), static_cast<std::int64_t>(big.size()), {}, bad),
                     EInvalidOperation);
    }
    // A file that ends early is refused at every scale.
    const Bytes baseline = jpegfixture::Make(64, 48, Texture);
    TJPEGImage cut;
    Load(cut, Cut(baseline, baseline.size() / 2));
    for (int k : {1, 3, 8}) {
        std::vector<std::uint8_t> dib(
            static_cast<size_t>(cut.ScaledStride(k) * cut.ScaledSize(k).Height));
        try {
            cut.DecodeTo24BitDIB(dib.data(), static_cast<std::int64_t>(dib.size()), {}, k);
            ADD_FAILURE() << k << ": decoded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "JPEG file ends before the picture does") << k;
        }
    }
}

// Decoded into a part of a larger bottom-up picture (a monitor's place in the spanning bitmap):
// the same pixels as a DIB of its own, and nothing beside the part touched; upright or turned.
TEST(Jpeg, DecodesIntoPartOfALargerPicture) {
    jpegfixture::Options turned;
    turned.app1 = {jpegfixture::Exif(6)};
    for (const jpegfixture::Options& o : {jpegfixture::Options{}, turned})
        for (int k : {8, 4}) {
            TJPEGImage j;
            Load(j, jpegfixture::Make(33, 9, Texture, o));
            const TJPEGImage::TSize size = j.ScaledSize(k);
            std::vector<std::uint8_t> own(static_cast<size_t>(j.ScaledStride(k) * size.Height));
            j.DecodeTo24BitDIB(own.data(), static_cast<std::int64_t>(own.size()), {}, k);
            // The part at (5, 2) of a picture 7 pixels wider and 3 rows taller.
            const std::int64_t stride = (std::int64_t{size.Width} + 7) * 3 + 1;
            std::vector<std::uint8_t> big(static_cast<size_t>(stride * (size.Height + 3)), 0xEE);
            const std::int64_t bottom = stride * 1 + 5 * 3; // one row below the part
            const std::int64_t need = stride * (size.Height - 1) + std::int64_t{size.Width} * 3;
            EXPECT_THROW(j.DecodeTo24BitRows(big.data() + bottom, need - 1, stride, k),
                         EInvalidOperation);
            j.DecodeTo24BitRows(big.data() + bottom, need, stride, k);
            for (int y = 0; y < size.Height + 3; ++y)
                for (std::int64_t b = 0; b < stride; ++b) {
                    const std::int64_t x = b - 5 * 3, row = y - 1;
                    const bool inside =
                        row >= 0 && row < size.Height && x >= 0 && x < std::int64_t{size.Width} * 3;
                    const std::uint8_t want =
                        inside ? own[static_cast<size_t>(row * j.ScaledStride(k) + x)] : 0xEE;
                    ASSERT_EQ(big[static_cast<size_t>(y * stride + b)], want)
                        << "k " << k << " row " << y << " byte " << b;
                }
        }
}

TEST(Jpeg, DecodeRefusesASmallBufferAndAnEmptyImage) {
    TJPEGImage j;
    std::uint8_t buf[16];
    EXPECT_THROW(j.DecodeTo24BitDIB(buf, sizeof buf), EInvalidGraphic);
    Load(j, jpegfixture::Make(8, 8, jpegfixture::Blocks));
    EXPECT_THROW(j.DecodeTo24BitDIB(buf, sizeof buf), EInvalidOperation);
    EXPECT_THROW(j.SetWidth(4), EInvalidGraphic);
}

TEST(Jpeg, SavesTheFileItLoaded) {
    const Bytes file = jpegfixture::Make(8, 8, jpegfixture::Blocks);
    TJPEGImage j;
    Load(j, file);
    TMemoryStream out;
    j.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), file);
}

} // namespace
