/*
 * Turns frames of 32-bit pixels into the bytes of a picture file by driving the Windows Imaging
 * Component. Encode does the whole job in one call: it starts COM, obtains a factory, a memory
 * stream and an encoder, passes each TFrame through a frame encoder of its own, and copies the
 * finished stream into a vector. The steps are chained, so the first failure skips the rest and
 * leads to the cleanup. A failure shows only as an empty result, which the caller has to check.
 */
#pragma once
// Pictures written at test time by the system's own image encoders (Windows only).
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace wicfixture {

using Bytes = std::vector<unsigned char>;

// One frame of a fixture: colours 0xAARRGGBB, rows from the top.
struct TFrame {
    // Pixels must hold Width * Height entries, because the encoder is given its row length and row
    // count from these two and its buffer size from Pixels.
    int Width, Height;
    std::vector<std::uint32_t> Pixels;
};

// A null pointer is passed over, so the cleanup can run on whatever had been created before a
// failure.
template <class T> inline void Release(T*& P) {
    if (P) P->Release();
    P = nullptr;
}

// The frames written by the system's encoder of Container into memory. GIF frames go through a
// palette of their own colours (the GIF encoder takes indexed pixels only).
inline Bytes Encode(const GUID& Container, const std::vector<TFrame>& Frames) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool indexed = IsEqualGUID(Container, GUID_ContainerFormatGif) != 0;
    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    Bytes out;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
        SUCCEEDED(factory->CreateEncoder(Container, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache))) {
        bool ok = true;
        for (const TFrame& f : Frames) {
            IWICBitmapFrameEncode* frame = nullptr;
            IPropertyBag2* options = nullptr;
            WICPixelFormatGUID format =
                indexed ? GUID_WICPixelFormat8bppIndexed : GUID_WICPixelFormat32bppBGRA;
            // SetPixelFormat may replace its argument with the nearest format the encoder
            // supports. The copy lets the chain below refuse such a frame instead of writing bytes
            // laid out for another format.
            const GUID wanted = format;
            std::vector<std::uint8_t> data;
            UINT stride = 0;
            IWICPalette* palette = nullptr;
            if (indexed) {
                std::vector<WICColor> colours;
                for (std::uint32_t p : f.Pixels) {
                    // A colour's index is the place of its first appearance: red, blue, red gives
                    // the palette red, blue and the data 0, 1, 0. Indices are single bytes, so a
                    // frame may have at most 256 different colours.
                    std::size_t k = 0;
                    while (k < colours.size() && colours[k] != p) ++k;
                    if (k == colours.size()) colours.push_back(p);
                    data.push_back(static_cast<std::uint8_t>(k));
                }
                stride = static_cast<UINT>(f.Width);
                ok = ok && SUCCEEDED(factory->CreatePalette(&palette)) &&
                     SUCCEEDED(palette->InitializeCustom(colours.data(),
                                                         static_cast<UINT>(colours.size())));
            } else {
                // The lowest byte goes first, which is the B, G, R, A order of the format:
                // 0xFF102030 becomes 30 20 10 FF.
                for (std::uint32_t p : f.Pixels)
                    for (int s : {0, 8, 16, 24}) data.push_back(static_cast<std::uint8_t>(p >> s));
                stride = static_cast<UINT>(f.Width * 4);
            }
            // The order matters: the frame is initialised before its properties are set, the
            // palette precedes the pixels, and the frame is committed before the encoder. After a
            // failure ok skips this chain for the remaining frames too.
            ok = ok && SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) &&
                 SUCCEEDED(frame->Initialize(options)) &&
                 SUCCEEDED(
                     frame->SetSize(static_cast<UINT>(f.Width), static_cast<UINT>(f.Height))) &&
                 SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, wanted) &&
                 (!palette || SUCCEEDED(frame->SetPalette(palette))) &&
                 SUCCEEDED(frame->WritePixels(static_cast<UINT>(f.Height), stride,
                                              static_cast<UINT>(data.size()), data.data())) &&
                 SUCCEEDED(frame->Commit());
            Release(palette);
            Release(options);
            Release(frame);
        }
        STATSTG stat{};
        LARGE_INTEGER start{};
        ULONG read = 0;
        // The encoder's Commit completes the file, so the size is asked for only afterwards. The
        // seek is needed because encoding leaves the stream's position away from the start.
        if (ok && SUCCEEDED(encoder->Commit()) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
            SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
            out.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
            stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
            out.resize(read);
        }
    }
    // The interfaces are released before CoUninitialize, while COM is still there to serve them.
    Release(encoder);
    Release(stream);
    Release(factory);
    CoUninitialize();
    return out;
}

} // namespace wicfixture
