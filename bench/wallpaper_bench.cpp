// One whole wallpaper change of a 3840 x 2160 JPEG with the 256-colour option, without the GDI
// step: TJPEGImage::LoadFromFile, a 24-bit TLmDIB sized to the picture, DecodeTo24BitDIB straight
// into the DIB's buffer, ConvertTo8Bit (the Low reduction), SaveToFile. Beside it the floor: the
// bare libjpeg-turbo decode of the same file into a fresh BGR buffer, with plain jpeglib calls.
//
// "Cold" runs give every iteration fresh memory, as every change meets it; "warm" runs reuse the
// memory the previous iteration touched. BM_ChangeAgainstDecode runs the whole change and the
// cold floor in turn in each iteration and reports their ratio, so that load from other processes
// hits both. The _Fused variants count the reduction's histogram from the decoder's rows and keep
// the picture as 5-6-5 values, as the program does; Fused24 counts but holds the 24-bit picture.
// The BM_Step_ benchmarks time the steps of the change one by one.
//
// The picture is made once, with libjpeg's compressor (quality 90, 4:2:0 sampling as cameras
// write): gradients, hills, a striped texture and noise, so that it has the many distinct colours
// and the entropy of a photograph.
//
// Two modes for timing whole commands (bench/compare-imagemagick-jpeg):
//   wallpaper_bench --write-jpeg PATH [W H] writes the picture (3840 x 2160 or W x H) and exits
//   wallpaper_bench --change IN.jpg OUT.bmp performs one change of IN.jpg as the program does
//                                           (the histogram counted while decoding) and exits
//   wallpaper_bench --change-unfused IN.jpg OUT.bmp  the same with the histogram counted after
//                                           the decode, in a pass of its own
//   wallpaper_bench --change-24 IN.jpg OUT.bmp  the same counted while decoding, but with the
//                                           whole 24-bit picture held and reduced beside it
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "dib/LmDIB.h"
#include "dib/LmLowHistogram.h"
#include "toolkit/Jpeg.h"

namespace {

constexpr int W = 3840, H = 2160;

// ---- the picture --------------------------------------------------------------------------------

std::uint8_t Clamp(double v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One row of a Width x Height landscape, top row first, as red, green, blue.
void PaintRow(int y, int Width, int Height, std::uint32_t& seed, std::uint8_t* row) {
    const double fy = 1.0 - static_cast<double>(y) / Height; // 1 at the top
    for (int x = 0; x < Width; ++x) {
        const double fx = static_cast<double>(x) / Width;
        // Sky with soft clouds.
        const double cloud =
            40 * std::pow(std::sin(fx * 7 + fy * 3) * std::cos(fy * 11 - fx * 4), 2);
        double r = 60 + 140 * fy + 30 * fx + cloud, g = 90 + 110 * fy + cloud,
               b = 140 + 110 * fy - 25 * fx + 0.6 * cloud;
        const double hill = 0.4 + 0.08 * std::sin(fx * 9.0) + 0.05 * std::sin(fx * 23.0 + 1);
        if (fy < hill) {
            // Grass: a fine striped texture that the compressor must keep.
            const double t = 18 * std::sin(x * 0.37 + y * 0.11) * std::sin(y * 0.23 - x * 0.05);
            r = 40 + 70 * fy + t;
            g = 100 + 120 * fy * (1 - 0.3 * fx) + t;
            b = 35 + 40 * fx + 0.5 * t;
        }
        const double dx = fx - 0.7, dy = fy - 0.8;
        if (dx * dx + dy * dy * 3.2 < 0.006) {
            r = 255;
            g = 225 - 2500 * (dx * dx + dy * dy * 3.2);
            b = 130;
        }
        // Sensor noise: mostly shared by the three channels, a little of each channel's own.
        // Light falling unevenly over the whole scene.
        const double light = 0.85 + 0.2 * std::sin(fx * 5 + fy * 3) * std::cos(fy * 7 - fx * 2);
        r *= light;
        g *= light;
        b *= light;
        seed = seed * 1664525u + 1013904223u;
        const int n = static_cast<int>(seed >> 24) % 15 - 7;
        const int nr = static_cast<int>(seed >> 4 & 7) - 3,
                  nb = static_cast<int>(seed >> 8 & 7) - 3;
        row[3 * x] = Clamp(r + n + nr);
        row[3 * x + 1] = Clamp(g + n);
        row[3 * x + 2] = Clamp(b + n + nb);
    }
}

bool WriteJpeg(const std::string& Path, int Width = W, int Height = H) {
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct ci;
    jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    jpeg_stdio_dest(&ci, f);
    ci.image_width = static_cast<JDIMENSION>(Width);
    ci.image_height = static_cast<JDIMENSION>(Height);
    ci.input_components = 3;
    ci.in_color_space = JCS_RGB;
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, 90, TRUE);
    jpeg_start_compress(&ci, TRUE);
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(Width));
    std::uint32_t seed = 20240611;
    while (ci.next_scanline < ci.image_height) {
        PaintRow(static_cast<int>(ci.next_scanline), Width, Height, seed, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&ci, &r, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    return std::fclose(f) == 0;
}

// A scratch directory for the benchmark's files, removed at exit.
struct TScratch {
    std::string Dir;
    TScratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wallpaper-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        Dir = pattern;
    }
    ~TScratch() {
        std::remove(Jpeg().c_str());
        std::remove(Bmp().c_str());
        rmdir(Dir.c_str());
    }
    std::string Jpeg() const { return Dir + "/in.jpg"; }
    std::string Bmp() const { return Dir + "/out.bmp"; }
};

const TScratch& Files() {
    static const TScratch scratch = [] {
        TScratch s;
        if (!WriteJpeg(s.Jpeg())) {
            std::perror(s.Jpeg().c_str());
            std::exit(1);
        }
        return s;
    }();
    return scratch;
}

// ---- the floor: plain jpeglib calls -------------------------------------------------------------

struct TBareError {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

void BareErrorExit(j_common_ptr c) {
    std::longjmp(reinterpret_cast<TBareError*>(c->err)->Jump, 1);
}

// Decodes the file into Bits, top row first, rows padded to 4 bytes, in blue, green, red.
void BareDecode(const std::string& Path, std::uint8_t* Bits, std::size_t Stride) {
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f) std::abort();
    jpeg_decompress_struct ci;
    TBareError err;
    ci.err = jpeg_std_error(&err.Pub);
    err.Pub.error_exit = BareErrorExit;
    if (setjmp(err.Jump)) std::abort();
    jpeg_create_decompress(&ci);
    jpeg_stdio_src(&ci, f);
    jpeg_read_header(&ci, TRUE);
    ci.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&ci);
    while (ci.output_scanline < ci.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION n = std::min<JDIMENSION>(16, ci.output_height - ci.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = Bits + (ci.output_scanline + i) * Stride;
        jpeg_read_scanlines(&ci, rows, n);
    }
    jpeg_finish_decompress(&ci);
    jpeg_destroy_decompress(&ci);
    std::fclose(f);
}

constexpr std::size_t Stride24 = (3 * W + 3) & ~std::size_t{3};
constexpr std::size_t Size24 = Stride24 * H;

// A fresh anonymous mapping each time: malloc would hand back warm memory once its threshold for
// mappings has grown past the picture's size.
void BareDecodeCold(const std::string& Path) {
    void* p = mmap(nullptr, Size24, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    BareDecode(Path, static_cast<std::uint8_t*>(p), Stride24);
    benchmark::ClobberMemory();
    munmap(p, Size24);
}

// ---- the whole change and its steps -------------------------------------------------------------

// A 24-bit DIB of the picture's size, decoded into; Counted, when given, counts the rows for the
// reduction as they are decoded.
void DecodeInto(TJPEGImage& Jpeg, TLmDIB& Dib, TLmLowHistogram* Counted = nullptr) {
    Dib.SetBitCount(24);
    Dib.SetWidth(Jpeg.GetWidth());
    Dib.SetHeight(Jpeg.GetHeight());
    TDIBInfos& i = Dib.InternalDIB->Infos;
    TJPEGImage::TRowSink sink;
    if (Counted)
        sink = [Counted](const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) {
            Counted->AddRows(First, Stride, Width, Rows);
        };
    Jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize, sink);
}

// The change as it was before the histogram was counted while decoding.
void Change(const std::string& In, const std::string& Out) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(In);
    TLmDIB dib;
    DecodeInto(jpeg, dib);
    dib.ConvertTo8Bit();
    dib.SaveToFile(Out);
}

// The change as the program made it before the picture was kept as 5-6-5 values: the whole
// 24-bit picture, its histogram counted while decoding.
void ChangeFused24(const std::string& In, const std::string& Out) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(In);
    TLmDIB dib;
    TLmLowHistogram counted(jpeg.GetWidth(), jpeg.GetHeight());
    DecodeInto(jpeg, dib, &counted);
    dib.ConvertTo8Bit(counted);
    dib.SaveToFile(Out);
}

// The change as the program makes it (lv::MakeWallpaper's DecodeJpegDirect): the histogram
// counted while decoding, the picture kept as 5-6-5 values and reduced in their memory.
void ChangeFused(const std::string& In, const std::string& Out) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(In);
    TLmDIB dib;
    DecodeJpegTo8BitLow(jpeg, dib);
    dib.ConvertTo8Bit();
    dib.SaveToFile(Out);
}

void SetRates(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * std::int64_t{W} * H);
}

void BM_BareDecode_Cold(benchmark::State& state) {
    const std::string& in = Files().Jpeg();
    for (auto _ : state) BareDecodeCold(in);
    SetRates(state);
}

void BM_BareDecode_Warm(benchmark::State& state) {
    const std::string& in = Files().Jpeg();
    std::vector<std::uint8_t> bits(Size24);
    for (auto _ : state) {
        BareDecode(in, bits.data(), Stride24);
        benchmark::ClobberMemory();
    }
    SetRates(state);
}

void BM_WholeChange_Cold(benchmark::State& state) {
    const TScratch& f = Files();
    for (auto _ : state) Change(f.Jpeg(), f.Bmp());
    SetRates(state);
}

void BM_WholeChange_Fused_Cold(benchmark::State& state) {
    const TScratch& f = Files();
    for (auto _ : state) ChangeFused(f.Jpeg(), f.Bmp());
    SetRates(state);
}

// The whole change and the cold floor in turn; the reported time is the change's.
template <void (*ChangeFn)(const std::string&, const std::string&)>
void ChangeAgainstDecode(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const TScratch& f = Files();
    double change = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        BareDecodeCold(f.Jpeg());
        const auto t1 = Clock::now();
        ChangeFn(f.Jpeg(), f.Bmp());
        const auto t2 = Clock::now();
        const double c = std::chrono::duration<double>(t2 - t1).count();
        floor += std::chrono::duration<double>(t1 - t0).count();
        change += c;
        state.SetIterationTime(c);
    }
    SetRates(state);
    state.counters["floor_ms"] = floor * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = change / floor;
}
void BM_ChangeAgainstDecode(benchmark::State& state) {
    ChangeAgainstDecode<Change>(state);
}
void BM_ChangeFusedAgainstDecode(benchmark::State& state) {
    ChangeAgainstDecode<ChangeFused>(state);
}
void BM_ChangeFused24AgainstDecode(benchmark::State& state) {
    ChangeAgainstDecode<ChangeFused24>(state);
}

void BM_Step_LoadFromFile(benchmark::State& state) {
    const std::string& in = Files().Jpeg();
    for (auto _ : state) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(in);
        benchmark::DoNotOptimize(jpeg.GetWidth());
    }
    SetRates(state);
}

// A fresh DIB each iteration, as each change makes one.
void BM_Step_Decode_Cold(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Files().Jpeg());
    for (auto _ : state) {
        TLmDIB dib;
        DecodeInto(jpeg, dib);
        benchmark::ClobberMemory();
    }
    SetRates(state);
}

// The same DIB each iteration: the decode alone, on memory already touched.
void BM_Step_Decode_Warm(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Files().Jpeg());
    TLmDIB dib;
    DecodeInto(jpeg, dib);
    TDIBInfos& i = dib.InternalDIB->Infos;
    for (auto _ : state) {
        jpeg.DecodeTo24BitDIB(i.Bits, i.ImageSize);
        benchmark::ClobberMemory();
    }
    SetRates(state);
}

// The reduction of a freshly decoded picture, as the change meets it; the decode is not timed.
void BM_Step_ConvertTo8Bit(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Files().Jpeg());
    for (auto _ : state) {
        state.PauseTiming();
        TLmDIB dib;
        DecodeInto(jpeg, dib);
        state.ResumeTiming();
        dib.ConvertTo8Bit();
        benchmark::DoNotOptimize(dib.InternalDIB->Infos.Bits);
    }
    SetRates(state);
}

// The decode with the histogram counted from its rows, into a fresh DIB.
void BM_Step_DecodeCounted_Cold(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Files().Jpeg());
    for (auto _ : state) {
        TLmDIB dib;
        TLmLowHistogram counted(jpeg.GetWidth(), jpeg.GetHeight());
        DecodeInto(jpeg, dib, &counted);
        benchmark::ClobberMemory();
    }
    SetRates(state);
}

// The reduction handed the histogram counted while decoding; the decode is not timed.
void BM_Step_ConvertTo8Bit_Counted(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Files().Jpeg());
    for (auto _ : state) {
        state.PauseTiming();
        TLmDIB dib;
        TLmLowHistogram counted(jpeg.GetWidth(), jpeg.GetHeight());
        DecodeInto(jpeg, dib, &counted);
        state.ResumeTiming();
        dib.ConvertTo8Bit(counted);
        benchmark::DoNotOptimize(dib.InternalDIB->Infos.Bits);
    }
    SetRates(state);
}

// The decode into fresh 5-6-5 memory, without and with the rows counted beside it.
template <bool Counts> void Step_Decode565_Cold(benchmark::State& state) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Files().Jpeg());
    for (auto _ : state) {
        sys::TFileMapping cells = GetFileMap(jpeg.Stride565() * jpeg.GetHeight());
        TLmLowHistogram counted;
        TLmLowHistogramCounter counter(counted, Counts ? jpeg.GetWidth() : 0);
        TJPEGImage::TRowSink sink;
        if (Counts)
            sink = [&counter](const std::uint8_t* First, std::int64_t Stride, int Width, int Rows) {
                counter.AddRows(First, Stride, Width, Rows);
            };
        jpeg.DecodeTo565DIB(static_cast<std::uint8_t*>(cells.View()), cells.Size(), sink);
        counter.Finish();
        benchmark::ClobberMemory();
    }
    SetRates(state);
}
void BM_Step_Decode565_Cold(benchmark::State& state) {
    Step_Decode565_Cold<false>(state);
}
void BM_Step_Decode565Counted_Cold(benchmark::State& state) {
    Step_Decode565_Cold<true>(state);
}

void BM_Step_SaveToFile(benchmark::State& state) {
    const TScratch& f = Files();
    TJPEGImage jpeg;
    jpeg.LoadFromFile(f.Jpeg());
    TLmDIB dib;
    DecodeInto(jpeg, dib);
    dib.ConvertTo8Bit();
    for (auto _ : state) dib.SaveToFile(f.Bmp());
    SetRates(state);
}

BENCHMARK(BM_BareDecode_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecode_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChange_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeAgainstDecode)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WholeChange_Fused_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeFusedAgainstDecode)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ChangeFused24AgainstDecode)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Step_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_Decode_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_Decode_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_ConvertTo8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_DecodeCounted_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_ConvertTo8Bit_Counted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_Decode565_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_Decode565Counted_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_SaveToFile)->Unit(benchmark::kMillisecond);

} // namespace

// Our own main (in place of benchmark_main's), for the two command modes.
int main(int argc, char** argv) {
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--write-jpeg") == 0) {
        int w = W, h = H;
        if (argc == 5) {
            // JPEG's own limit on either side.
            char *endW = nullptr, *endH = nullptr;
            const long lw = std::strtol(argv[3], &endW, 10), lh = std::strtol(argv[4], &endH, 10);
            if (*endW || *endH || endW == argv[3] || endH == argv[4] || lw < 1 || lh < 1 ||
                lw > 65500 || lh > 65500) {
                std::fprintf(stderr, "--write-jpeg: bad size %s x %s\n", argv[3], argv[4]);
                return 1;
            }
            w = static_cast<int>(lw);
            h = static_cast<int>(lh);
        }
        if (WriteJpeg(argv[2], w, h)) return 0;
        std::perror(argv[2]);
        return 1;
    }
    // --change makes the change as the program does; --change-unfused as it did before the
    // histogram was counted while decoding, --change-24 before the picture was kept as 5-6-5.
    const bool unfused = argc == 4 && std::strcmp(argv[1], "--change-unfused") == 0;
    const bool whole24 = argc == 4 && std::strcmp(argv[1], "--change-24") == 0;
    if (argc == 4 && (unfused || whole24 || std::strcmp(argv[1], "--change") == 0)) {
        try {
            (unfused ? Change : whole24 ? ChangeFused24 : ChangeFused)(argv[2], argv[3]);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
