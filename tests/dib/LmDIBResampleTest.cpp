#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dib/LmDIB.h"
#include "dib/LmDIBResample.h"

namespace {

using dib::TPixelRect;

// A top-down picture of random bytes, one padding byte per row.
struct TPicture {
    int Width, Height;
    std::ptrdiff_t Stride;
    std::vector<std::uint8_t> Bytes;
    TPicture(int W, int H, std::mt19937& Random)
        : Width(W), Height(H), Stride(W * 3 + 1), Bytes(static_cast<size_t>(Stride * H)) {
        for (auto& b : Bytes) b = static_cast<std::uint8_t>(Random());
    }
    std::uint8_t At(int X, int Y, int C) const {
        return Bytes[static_cast<size_t>(Y * Stride + X * 3 + C)];
    }
};

// The area average computed another way: every source pixel blown up into DW x DH equal
// sub-pixels, so that each destination pixel covers exactly SW x SH of them; their plain sum
// over that count, rounded to nearest with halves up.
std::vector<std::uint8_t> Reference(const TPicture& P, const TPixelRect& R, int DW, int DH) {
    const int sw = R.Width, sh = R.Height;
    std::vector<std::uint8_t> out;
    for (int y = 0; y < DH; ++y)
        for (int x = 0; x < DW; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint64_t sum = 0;
                for (int v = y * sh; v < (y + 1) * sh; ++v)
                    for (int u = x * sw; u < (x + 1) * sw; ++u)
                        sum += P.At(R.Left + u / DW, R.Top + v / DH, c);
                const std::uint64_t n = std::uint64_t(sw) * sh;
                out.push_back(static_cast<std::uint8_t>((2 * sum + n) / (2 * n)));
            }
    return out;
}

TEST(Resample, EachPixelIsTheExactAverageOfTheAreaItCovers) {
    std::mt19937 random(14);
    const struct Case {
        const char* What;
        int PictureWidth, PictureHeight;
        TPixelRect Source;
        int DW, DH;
    } cases[] = {
        {"both shrink by fractions", 13, 11, {0, 0, 13, 11}, 5, 4},
        {"both shrink by 2", 12, 8, {0, 0, 12, 8}, 6, 4},
        {"across shrinks, down grows", 9, 7, {0, 0, 9, 7}, 4, 12},
        {"across grows, down shrinks", 3, 10, {0, 0, 3, 10}, 8, 3},
        {"part of the picture", 20, 15, {3, 2, 11, 9}, 4, 5},
        {"one pixel", 10, 7, {0, 0, 10, 7}, 1, 1},
        {"one column", 9, 6, {2, 1, 7, 5}, 1, 3},
        {"one row from one row", 7, 1, {0, 0, 7, 1}, 3, 1},
        {"same size", 8, 5, {0, 0, 8, 5}, 8, 5},
        {"a shrink by a hair", 31, 17, {0, 0, 31, 17}, 30, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TPicture p(c.PictureWidth, c.PictureHeight, random);
        // The source bottom-up, as a DIB holds it; the destination a part of a larger bottom-up
        // buffer whose other bytes must stay as they were.
        std::vector<std::uint8_t> bottomUp(p.Bytes.size());
        for (int y = 0; y < p.Height; ++y)
            std::copy_n(&p.Bytes[static_cast<size_t>(y * p.Stride)], p.Stride,
                        &bottomUp[static_cast<size_t>((p.Height - 1 - y) * p.Stride)]);
        const int outerW = c.DW + 3, outerH = c.DH + 2;
        const std::ptrdiff_t outerStride = (outerW * 3 + 3) & ~3;
        std::vector<std::uint8_t> outer(static_cast<size_t>(outerStride * outerH), 0xA5);
        const dib::TBgrDest all = dib::BottomUpRows(outer.data(), outerStride, outerW, outerH);
        dib::ResampleArea(
            dib::BottomUpRows<const std::uint8_t>(bottomUp.data(), p.Stride, p.Width, p.Height)
                .Part(c.Source.Left, c.Source.Top, c.Source.Width, c.Source.Height),
            all.Part(2, 1, c.DW, c.DH));

        const std::vector<std::uint8_t> want = Reference(p, c.Source, c.DW, c.DH);
        int wrong = 0, untouchedWrong = 0;
        for (int y = 0; y < outerH; ++y)
            for (int x = 0; x < outerW; ++x)
                for (int k = 0; k < 3; ++k) {
                    const std::uint8_t got = all.Row(y)[x * 3 + k];
                    const bool inside = x >= 2 && x < 2 + c.DW && y >= 1 && y < 1 + c.DH;
                    if (!inside)
                        untouchedWrong += got != 0xA5;
                    else if (got != want[static_cast<size_t>(((y - 1) * c.DW + x - 2) * 3 + k)] &&
                             ++wrong <= 3)
                        ADD_FAILURE() << "at " << x - 2 << "," << y - 1 << " channel " << k;
                }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(untouchedWrong, 0) << "bytes outside the destination changed";
        for (size_t i = 0; i < outer.size(); i += static_cast<size_t>(outerStride))
            for (std::ptrdiff_t pad = outerW * 3; pad < outerStride; ++pad)
                EXPECT_EQ(outer[i + static_cast<size_t>(pad)], 0xA5) << "padding";
    }
}

TEST(Resample, SameSizeCopiesAndHalvesRoundUp) {
    // Two pixels of blue 10 and 11 into one: 10.5 becomes 11. Fine black and white stripes
    // shrunk 2:1 become their mean grey, where dropping every other column gives black or
    // white.
    const std::uint8_t two[] = {10, 0, 255, 11, 255, 0};
    std::uint8_t one[3] = {};
    dib::ResampleArea({two, 6, 2, 1}, {one, 3, 1, 1});
    EXPECT_EQ(one[0], 11);
    EXPECT_EQ(one[1], 128);
    EXPECT_EQ(one[2], 128);

    std::mt19937 random(3);
    const TPicture p(17, 9, random);
    std::vector<std::uint8_t> copy(p.Bytes.size(), 0);
    dib::ResampleArea({p.Bytes.data(), p.Stride, 17, 9}, {copy.data(), p.Stride, 17, 9});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17 * 3; ++x)
            ASSERT_EQ(copy[static_cast<size_t>(y * p.Stride + x)],
                      p.Bytes[static_cast<size_t>(y * p.Stride + x)]);
}

TEST(Resample, LargeShrinksStayExact) {
    // Sides that share no factor with their targets: weights of thousands and sums beyond
    // 2^31, where the division takes its other way. Sampled pixels against the overlaps of
    // whole pixels, counted without reducing the ratio.
    std::mt19937 random(5);
    const int sw = 2003, sh = 3001, dw = 997, dh = 641;
    const TPicture p(sw, sh, random);
    std::vector<std::uint8_t> dst(static_cast<size_t>(dw * 3 * dh));
    dib::ResampleArea({p.Bytes.data(), p.Stride, sw, sh}, {dst.data(), dw * 3, dw, dh});
    const auto overlap = [](int d, int i, std::int64_t S, std::int64_t D) {
        return std::max<std::int64_t>(0,
                                      std::min((d + 1) * S, (i + 1) * D) - std::max(d * S, i * D));
    };
    for (int n = 0; n < 40; ++n) {
        const int x = n == 0 ? 0 : n == 1 ? dw - 1 : static_cast<int>(random() % dw);
        const int y = n == 0 ? 0 : n == 1 ? dh - 1 : static_cast<int>(random() % dh);
        for (int c = 0; c < 3; ++c) {
            std::uint64_t sum = 0;
            for (int v = y * sh / dh; v <= ((y + 1) * sh - 1) / dh; ++v)
                for (int u = x * sw / dw; u <= ((x + 1) * sw - 1) / dw; ++u)
                    sum +=
                        static_cast<std::uint64_t>(overlap(x, u, sw, dw) * overlap(y, v, sh, dh)) *
                        p.At(u, v, c);
            const std::uint64_t total = std::uint64_t(sw) * sh;
            EXPECT_EQ(dst[static_cast<size_t>((y * dw + x) * 3 + c)],
                      (2 * sum + total) / (2 * total))
                << x << "," << y << " channel " << c;
        }
    }
}

TEST(Resample, EmptyOrMissingPicturesAreRefused) {
    std::uint8_t b[12] = {};
    EXPECT_THROW(dib::ResampleArea({b, 6, 0, 1}, {b, 6, 1, 1}), ELmDIBInvalidDIBPara);
    EXPECT_THROW(dib::ResampleArea({b, 6, 2, 1}, {b, 6, 1, 0}), ELmDIBInvalidDIBPara);
    EXPECT_THROW(dib::ResampleArea({nullptr, 6, 2, 1}, {b, 6, 1, 1}), ELmDIBInvalidDIBPara);
}

TEST(Resample, TheJpegScaleIsTheSmallestThatStillCoversTheDestination) {
    const struct Case {
        const char* What;
        int Width, Height;
        TPixelRect Source;
        int DW, DH;
        int Eighths;
    } cases[] = {
        {"8000 x 6000 stretched to 1920 x 1080", 8000, 6000, {0, 0, 8000, 6000}, 1920, 1080, 2},
        {"a quarter exactly", 4000, 3000, {0, 0, 4000, 3000}, 1000, 750, 2},
        {"a quarter and a pixel", 4001, 3001, {0, 0, 4001, 3001}, 1000, 750, 2},
        // A tall picture covering a wide screen: its middle band, limited by the width.
        {"tall picture, cover", 3000, 8000, {0, 3156, 3000, 1688}, 1920, 1080, 6},
        {"wide picture, contain", 4000, 1000, {0, 0, 4000, 1000}, 1920, 480, 4},
        {"a band one pixel short at 1/8", 800, 800, {0, 0, 800, 400}, 101, 50, 2},
        {"same size", 1920, 1080, {0, 0, 1920, 1080}, 1920, 1080, 8},
        {"one pixel", 17, 9, {0, 0, 17, 9}, 1, 1, 1},
        {"a sliver of a picture", 9000, 10, {4000, 0, 16, 10}, 8, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const int k = dib::EighthsToCover(c.Source, c.Width, c.Height, c.DW, c.DH);
        EXPECT_EQ(k, c.Eighths);
        // What the decoder then gives covers the destination; one eighth less would not.
        const auto at = [&](int e) {
            return dib::ScaleRect(c.Source, c.Width, c.Height, dib::EighthsOf(c.Width, e),
                                  dib::EighthsOf(c.Height, e));
        };
        const TPixelRect r = at(k);
        EXPECT_GE(r.Width, c.DW);
        EXPECT_GE(r.Height, c.DH);
        EXPECT_LE(r.Left + r.Width, dib::EighthsOf(c.Width, k));
        EXPECT_LE(r.Top + r.Height, dib::EighthsOf(c.Height, k));
        if (k > 1) {
            EXPECT_TRUE(at(k - 1).Width < c.DW || at(k - 1).Height < c.DH);
        }
    }
    // The decoder's sizes: ceil(side x k / 8).
    EXPECT_EQ(dib::EighthsOf(33, 3), 13);
    EXPECT_EQ(dib::EighthsOf(8000, 2), 2000);
    EXPECT_EQ(dib::EighthsOf(1, 1), 1);
    // Edges round to the nearest pixel; a rectangle never vanishes nor leaves the picture.
    EXPECT_EQ(dib::ScaleRect({3, 5, 10, 2}, 20, 20, 10, 10), (TPixelRect{2, 3, 5, 1}));
    EXPECT_EQ(dib::ScaleRect({19, 19, 1, 1}, 20, 20, 3, 3), (TPixelRect{2, 2, 1, 1}));
}

} // namespace
