#include "dib/LmDIBResample.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "dib/LmDIB.h"

namespace dib {

namespace {

constexpr int MaxSide = 1 << 24;

// One axis of the resampling. With g = gcd(S, D), positions are counted in units of g / D of a
// source pixel: source pixel i covers [i*D', (i+1)*D') and destination pixel d covers
// [d*S', (d+1)*S'), where S' = S / g and D' = D / g. A weight is the overlap of the two, so the
// weights of each destination pixel add up to S'. Dividing by g keeps the weights, and with
// them the sums, as small as they can be (a 2:1 shrink weighs each pixel 1). Every destination
// pixel gets the same number of taps, the shorter ones padded with weights of 0, so that the
// loops over them have a fixed length.
struct TAxis {
    std::uint32_t Total = 0;           // S': the sum of each destination pixel's weights
    int Taps = 0;                      // source pixels per destination pixel, padding included
    std::vector<std::uint32_t> First;  // per destination pixel: its first source pixel
    std::vector<std::uint32_t> Weight; // Taps per destination pixel

    TAxis(int S, int D) {
        const std::int64_t g = std::gcd(S, D), s = S / g, d = D / g;
        Total = static_cast<std::uint32_t>(s);
        // A span of s units meets at most ceil((s - 1) / d) + 1 source pixels.
        Taps = static_cast<int>((s - 1 + d - 1) / d + 1);
        First.resize(static_cast<std::size_t>(D));
        Weight.assign(static_cast<std::size_t>(D) * static_cast<std::size_t>(Taps), 0);
        for (std::int64_t k = 0; k < D; ++k) {
            const std::int64_t lo = k * s, hi = lo + s;
            const std::int64_t i0 = lo / d, i1 = (hi - 1) / d;
            First[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(i0);
            std::uint32_t* w = &Weight[static_cast<std::size_t>(k * Taps)];
            for (std::int64_t i = i0; i <= i1; ++i)
                w[i - i0] =
                    static_cast<std::uint32_t>(std::min(hi, (i + 1) * d) - std::max(lo, i * d));
        }
    }
};

// Sum = Weight x Row (Add false) or Sum += Weight x Row over N bytes. Blocks of a fixed length
// let the compiler use vector instructions without asking for more optimisation than the
// build's own.
void AddWeighted(std::uint32_t* __restrict Sum, const std::uint8_t* __restrict Row, std::size_t N,
                 std::uint32_t Weight, bool Add) {
    constexpr std::size_t Block = 32;
    std::size_t x = 0;
    if (Add) {
        for (; x + Block <= N; x += Block)
            for (std::size_t k = 0; k < Block; ++k) Sum[x + k] += Weight * Row[x + k];
        for (; x < N; ++x) Sum[x] += Weight * Row[x];
    } else {
        for (; x + Block <= N; x += Block)
            for (std::size_t k = 0; k < Block; ++k) Sum[x + k] = Weight * Row[x + k];
        for (; x < N; ++x) Sum[x] = Weight * Row[x];
    }
}

// Rounds N / Divisor to the nearest integer, halves up, for results of 0 to 255:
// round(N / D) = floor((2N + D) / 2D). Two ways, both exact:
// - Small (2N + D below 2^31, which every ordinary ratio of screen sizes gives): a multiply by
//   m = ceil(2^(32+l) / 2D) and a shift, l = ceil(log2 2D); the rounding error of m stays below
//   one step of the quotient for numerators under 2^32;
// - otherwise the quotient from floating point, then made exact with integers (it can be one
//   off at most). Sums stay below 2^57, so signed arithmetic holds them.
struct TRoundingDivider {
    std::int64_t Divisor2, Half;
    double Inverse;
    std::uint64_t Magic = 0;
    int Shift = 0;
    bool Small;
    explicit TRoundingDivider(std::int64_t Divisor)
        : Divisor2(2 * Divisor), Half(Divisor), Inverse(1.0 / static_cast<double>(2 * Divisor)),
          Small(511 * Divisor < (std::int64_t{1} << 31)) {
        if (!Small) return;
        int l = 0;
        while ((std::int64_t{1} << l) < Divisor2) ++l;
        Shift = 32 + l;
        const std::uint64_t p = std::uint64_t{1} << Shift;
        Magic =
            (p + static_cast<std::uint64_t>(Divisor2) - 1) / static_cast<std::uint64_t>(Divisor2);
    }
    std::uint8_t operator()(std::uint32_t N) const {
        return static_cast<std::uint8_t>(
            ((2 * std::uint64_t{N} + static_cast<std::uint64_t>(Half)) * Magic) >> Shift);
    }
    std::uint8_t operator()(std::int64_t N) const {
        const std::int64_t n = 2 * N + Half;
        std::int64_t q = static_cast<std::int64_t>(static_cast<double>(n) * Inverse);
        const std::int64_t r = n - q * Divisor2;
        q += (r >= Divisor2) - (r < 0);
        return static_cast<std::uint8_t>(q);
    }
};

// One destination row from the column sums: Taps weighted sums per pixel, then the division.
// The tap count as a template argument lets the common ones unroll; TSum is 32 bits when the
// divider is Small (every sum is below 255 x the divisor), 64 bits otherwise.
template <int FixedTaps, class TSum>
void SumAcross(const TAxis& Across, const std::uint32_t* Column, const TRoundingDivider& Divide,
               std::uint8_t* Out, int Width) {
    const int taps = FixedTaps ? FixedTaps : Across.Taps;
    const std::uint32_t* w = Across.Weight.data();
    const std::uint32_t* first = Across.First.data();
    for (int x = 0; x < Width; ++x, Out += 3, w += taps) {
        const std::uint32_t* in = Column + std::size_t{first[x]} * 3;
        TSum b = 0, g = 0, r = 0;
        for (int k = 0; k < taps; ++k, in += 3) {
            const TSum wk = w[k];
            b += wk * in[0];
            g += wk * in[1];
            r += wk * in[2];
        }
        Out[0] = Divide(b);
        Out[1] = Divide(g);
        Out[2] = Divide(r);
    }
}

using TSumAcross = void (*)(const TAxis&, const std::uint32_t*, const TRoundingDivider&,
                            std::uint8_t*, int);

template <class TSum> TSumAcross PickSumAcross(int Taps) {
    switch (Taps) {
    case 1:
        return SumAcross<1, TSum>;
    case 2:
        return SumAcross<2, TSum>;
    case 3:
        return SumAcross<3, TSum>;
    case 4:
        return SumAcross<4, TSum>;
    case 5:
        return SumAcross<5, TSum>;
    default:
        return SumAcross<0, TSum>;
    }
}

} // namespace

void ResampleArea(const TBgrSource& Source, const TBgrDest& Dest) {
    const auto valid = [](int Side) { return Side >= 1 && Side <= MaxSide; };
    if (!Source.Top || !Dest.Top || !valid(Source.Width) || !valid(Source.Height) ||
        !valid(Dest.Width) || !valid(Dest.Height))
        throw ELmDIBInvalidDIBPara("dib::ResampleArea: Invalid Parameters");
    const TAxis across(Source.Width, Dest.Width), down(Source.Height, Dest.Height);
    const TRoundingDivider divide(std::int64_t{across.Total} * down.Total);
    const TSumAcross sumAcross = divide.Small ? PickSumAcross<std::uint32_t>(across.Taps)
                                              : PickSumAcross<std::int64_t>(across.Taps);

    // Columns first: the rows under one destination row summed into 32 bits (at most
    // 255 x 2^24 each), then the sums along the row into 64 bits. Summing the rows first
    // touches every source byte once with a loop the compiler vectorises; the weighted taps
    // across then run only once per destination row. The padding taps of the last pixels
    // read past the row: zeros there.
    const std::size_t n = static_cast<std::size_t>(Source.Width) * 3;
    std::vector<std::uint32_t> column(n + static_cast<std::size_t>(across.Taps) * 3, 0);
    for (int y = 0; y < Dest.Height; ++y) {
        const std::uint32_t* wy = &down.Weight[static_cast<std::size_t>(y) * down.Taps];
        const int firstRow = static_cast<int>(down.First[static_cast<std::size_t>(y)]);
        for (int k = 0; k < down.Taps && wy[k]; ++k)
            AddWeighted(column.data(), Source.Row(firstRow + k), n, wy[k], k > 0);
        sumAcross(across, column.data(), divide, Dest.Row(y), Dest.Width);
    }
}

int EighthsOf(int Side, int Eighths) {
    return static_cast<int>((std::int64_t{Side} * Eighths + 7) / 8);
}

TPixelRect ScaleRect(const TPixelRect& Rect, int Width, int Height, int ScaledWidth,
                     int ScaledHeight) {
    // One axis: both edges rounded to the nearest pixel, then kept at least one pixel wide
    // and inside.
    const auto axis = [](int Start, int Length, int Side, int Scaled, int& OutStart,
                         int& OutLength) {
        const auto map = [&](std::int64_t v) {
            return static_cast<int>((2 * v * Scaled + Side) / (2 * std::int64_t{Side}));
        };
        int a = std::clamp(map(Start), 0, Scaled), b = std::clamp(map(Start + Length), 0, Scaled);
        if (b <= a) {
            b = std::min(a + 1, Scaled);
            a = b - 1;
        }
        OutStart = a;
        OutLength = b - a;
    };
    TPixelRect r;
    if (Width <= 0 || Height <= 0 || ScaledWidth <= 0 || ScaledHeight <= 0) return r;
    axis(Rect.Left, Rect.Width, Width, ScaledWidth, r.Left, r.Width);
    axis(Rect.Top, Rect.Height, Height, ScaledHeight, r.Top, r.Height);
    return r;
}

int EighthsToCover(const TPixelRect& Source, int Width, int Height, int DestWidth, int DestHeight) {
    for (int k = 1; k < 8; ++k) {
        const TPixelRect r =
            ScaleRect(Source, Width, Height, EighthsOf(Width, k), EighthsOf(Height, k));
        if (r.Width >= DestWidth && r.Height >= DestHeight) return k;
    }
    return 8;
}

} // namespace dib
