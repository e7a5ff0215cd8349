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
    // Cut short: the decoder fills in the rest; flipped bytes: decoded or refused, never a
    // crash or a write outside the buffer (the sanitizer builds check that).
    std::vector<Bytes> damaged{
        Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))};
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
    EXPECT_GT(decoded, 0) << "the truncated file at least decodes";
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
