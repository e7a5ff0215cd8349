// What "画面の向きに合う画像を選ぶ" adds to a change: the header read of each try's pick, from a
// file on disk, beside the decode of the same picture that the change makes anyway. A 4K photo
// with an Exif block (and an XMP block before it, as many cameras write) and a 4K bitmap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "JpegFixture.h"
#include "app/Orientation.h"
#include "toolkit/Classes.h"
#include "toolkit/Jpeg.h"

namespace {

constexpr int W = 3840, H = 2160;

std::string WriteFile(const std::string& Name, const std::vector<std::uint8_t>& Bytes) {
    const std::string path = "/tmp/" + Name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
    return path;
}

const std::string& JpegFile() {
    static const std::string path = [] {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(W) * H * 3);
        bench::FillPhoto(rgb.data(), W * 3, W, H);
        jpegfixture::Options o;
        o.quality = 90;
        o.app1 = {std::vector<std::uint8_t>(4000, 'x'), jpegfixture::Exif(6)};
        return WriteFile("lorvandel-orientation-bench.jpg",
                         jpegfixture::Make(
                             W, H,
                             [&rgb](int x, int y, int c) {
                                 return rgb[(static_cast<std::size_t>(y) * W + x) * 3 + 2 - c];
                             },
                             o));
    }();
    return path;
}

const std::string& BitmapFile() {
    static const std::string path = [] {
        std::vector<std::uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
        for (int v : {W, H}) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        b.insert(b.end(), {1, 0, 24, 0});
        b.resize(54 + static_cast<std::size_t>(W) * 3 * H);
        return WriteFile("lorvandel-orientation-bench.bmp", b);
    }();
    return path;
}

// Reading one file's header for its shape, which must come out as Expected.
void HeaderShape(benchmark::State& State, const std::string& File, lv::TPictureShape Expected) {
    for (auto _ : State) {
        const lv::TPictureShape s = lv::PictureShape(File, true);
        if (s != Expected) State.SkipWithError("wrong shape");
        benchmark::DoNotOptimize(s);
    }
}

void BM_JpegHeaderShape(benchmark::State& State) {
    HeaderShape(State, JpegFile(), lv::TPictureShape::Portrait);
}
BENCHMARK(BM_JpegHeaderShape)->Unit(benchmark::kMicrosecond);

void BM_BitmapHeaderShape(benchmark::State& State) {
    HeaderShape(State, BitmapFile(), lv::TPictureShape::Landscape);
}
BENCHMARK(BM_BitmapHeaderShape)->Unit(benchmark::kMicrosecond);

// The decode that a change makes of its pick anyway: the yardstick of the reads above.
void BM_JpegLoadAndDecode(benchmark::State& State) {
    const std::string& file = JpegFile();
    std::vector<std::uint8_t> bits;
    for (auto _ : State) {
        TFileStream stream(file, TFileMode::OpenRead);
        TJPEGImage j;
        j.LoadFromStream(stream);
        bits.resize(static_cast<std::size_t>(j.Stride() * j.GetHeight()));
        j.DecodeTo24BitDIB(bits.data(), static_cast<std::int64_t>(bits.size()));
        benchmark::DoNotOptimize(bits.data());
    }
}
BENCHMARK(BM_JpegLoadAndDecode)->Unit(benchmark::kMillisecond);

} // namespace
