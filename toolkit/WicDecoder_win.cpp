#include "toolkit/WicDecoder.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <memory>
#include <utility>
#include <vector>

#include "sys/File.h"
#include "toolkit/Bitmap.h"
#include "toolkit/PictureSize.h"
#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Text.h"

namespace {

// Owns one reference of a COM interface.
template <class T> class TComRef {
public:
    TComRef() = default;
    ~TComRef() { Reset(); }
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;

    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    // For the out-parameter of a call that hands us a reference.
    T** Put() {
        Reset();
        return &FPtr;
    }
    void Reset() {
        if (FPtr) FPtr->Release();
        FPtr = nullptr;
    }

private:
    T* FPtr = nullptr;
};

// COM on this thread for the length of one call, apartment-threaded as a window's thread wants
// it. A thread that already chose the other model keeps it: WIC works in either.
class TComApartment {
public:
    TComApartment() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComApartment() {
        if (SUCCEEDED(FResult)) CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    HRESULT FResult;
};

bool MakeFactory(TComRef<IWICImagingFactory>& Factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(Factory.Put())));
}

// Rows of the converted picture handed over per CopyPixels call: about a megabyte, so that a
// large picture never needs a second full-size buffer beside the bitmap that keeps it.
constexpr std::uint64_t StripBytes = 1 << 20;

// Straight alpha over the background, rounded.
inline std::uint8_t Over(unsigned Colour, unsigned Alpha, unsigned Back) {
    return static_cast<std::uint8_t>((Colour * Alpha + Back * (255 - Alpha) + 127) / 255);
}

// A 16-bit value of a picture's metadata, by its query name.
bool MetadataWord(IWICMetadataQueryReader* Query, const wchar_t* Name, UINT& Value) {
    PROPVARIANT v;
    PropVariantInit(&v);
    const bool ok = SUCCEEDED(Query->GetMetadataByName(Name, &v)) && v.vt == VT_UI2;
    if (ok) Value = v.uiVal;
    PropVariantClear(&v);
    return ok;
}

// where the frame lies in the picture. A GIF's frame may cover only part of its logical
// screen; the rest is transparent, so it shows the background like any transparent part.
struct TPlacement {
    UINT Width, Height; // of the whole picture
    UINT Left = 0, Top = 0;
};

TPlacement PlacementOf(IWICBitmapDecoder* Decoder, IWICBitmapFrameDecode* Frame, UINT Width,
                       UINT Height, const tk::TPictureSize& Declared) {
    TPlacement p{Width, Height};
    GUID container{};
    if (FAILED(Decoder->GetContainerFormat(&container)) ||
        !IsEqualGUID(container, GUID_ContainerFormatGif))
        return p;
    TComRef<IWICMetadataQueryReader> global, local;
    UINT w = 0, h = 0, left = 0, top = 0;
    if (FAILED(Decoder->GetMetadataQueryReader(global.Put())) ||
        !MetadataWord(global.Get(), L"/logscrdesc/Width", w) ||
        !MetadataWord(global.Get(), L"/logscrdesc/Height", h) || w == 0 || h == 0)
        return p;
    if (SUCCEEDED(Frame->GetMetadataQueryReader(local.Put()))) {
        MetadataWord(local.Get(), L"/imgdesc/Left", left);
        MetadataWord(local.Get(), L"/imgdesc/Top", top);
    }
    // Beyond where its frames reach, a logical screen holds nothing of the file: a few bytes
    // may claim one of gigabytes around a single pixel.
    if (Declared.CanvasWidth != 0 && Declared.CanvasHeight != 0) {
        w = std::min<UINT>(w, Declared.CanvasWidth);
        h = std::min<UINT>(h, Declared.CanvasHeight);
    }
    return {w, h, left, top};
}

// Refuses a picture of more pixels than we read, whatever format the decoder found.
void CheckPixels(UINT Width, UINT Height) {
    if (std::uint64_t{Width} * Height > tk::MaxPicturePixels) {
        tk::TPictureSize s;
        s.Verdict = tk::TPictureVerdict::TooLarge;
        s.Width = Width, s.Height = Height;
        throw EInvalidGraphic(tk::PictureSizeError(s));
    }
}

// What the file's own headers declare, refused when too large or dishonest, before any decoder
// of the system opens the file: some decode the whole picture, or every frame, as they open it.
tk::TPictureSize CheckDeclared(const tk::TPictureSize& Size) {
    if (Size.Verdict == tk::TPictureVerdict::TooLarge ||
        Size.Verdict == tk::TPictureVerdict::Dishonest)
        throw EInvalidGraphic(tk::PictureSizeError(Size));
    return Size;
}

// A picture file opened once, or a block in memory: judged by its own headers, and read by its
// decoder through the bounded bytes made for it (tk::TDecoderBytes). Only a file that goes as it
// is (a format not rewritten) is opened again by name, by the system.
struct TPictureSource {
    sys::TFile File;
    const std::uint8_t* Memory = nullptr;
    std::uint64_t Size = 0;
    tk::TDecoderInput Input;

    std::size_t ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) {
        if (Offset >= Size) return 0;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(Count, Size - Offset));
        if (Memory) {
            std::memcpy(Buffer, Memory + Offset, n);
            return n;
        }
        if (Offset > static_cast<std::uint64_t>(INT64_MAX) ||
            File.Seek(static_cast<std::int64_t>(Offset), 0) < 0)
            return 0;
        const std::int64_t got = File.Read(Buffer, static_cast<std::int64_t>(n));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    const tk::TReadAt Reader = [this](std::uint64_t Offset, void* Buffer, std::size_t Count) {
        return ReadAt(Offset, Buffer, Count);
    };
    void Prepare() { CheckDeclared((Input = tk::ReadDecoderInput(Reader, Size)).Size); }
};

// The decoder's bytes as a read-only stream. Clones share the source and keep positions of
// their own; everything runs on the thread that decodes.
class TDecoderStream final : public IStream {
public:
    explicit TDecoderStream(std::shared_ptr<TPictureSource> Source, std::uint64_t Position = 0)
        : FSource(std::move(Source)), FPosition(Position) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Out) override {
        if (!Out) return E_POINTER;
        if (IsEqualIID(Id, IID_IUnknown) || IsEqualIID(Id, IID_ISequentialStream) ||
            IsEqualIID(Id, IID_IStream)) {
            *Out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *Out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&FReferences); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&FReferences);
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Count, ULONG* Done) override {
        if (!Buffer && Count != 0) return STG_E_INVALIDPOINTER;
        const std::size_t n = FSource->Input.Bytes.Read(FSource->Reader, FPosition, Buffer, Count);
        FPosition += n;
        if (Done) *Done = static_cast<ULONG>(n);
        return n == Count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* Done) override {
        if (Done) *Done = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER Move, DWORD Origin,
                                   ULARGE_INTEGER* Position) override {
        const std::int64_t base = Origin == STREAM_SEEK_SET   ? 0
                                  : Origin == STREAM_SEEK_CUR ? static_cast<std::int64_t>(FPosition)
                                  : Origin == STREAM_SEEK_END
                                      ? static_cast<std::int64_t>(FSource->Input.Bytes.Size())
                                      : -1;
        if (base < 0) return STG_E_INVALIDFUNCTION;
        const std::int64_t move = Move.QuadPart;
        if (move < -base || (move > 0 && move > INT64_MAX - base)) return STG_E_INVALIDFUNCTION;
        FPosition = static_cast<std::uint64_t>(base + move);
        if (Position) Position->QuadPart = FPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* Stat, DWORD) override {
        if (!Stat) return STG_E_INVALIDPOINTER;
        *Stat = {};
        Stat->type = STGTY_STREAM;
        Stat->cbSize.QuadPart = FSource->Input.Bytes.Size();
        Stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** Out) override {
        if (!Out) return STG_E_INVALIDPOINTER;
        *Out = new TDecoderStream(FSource, FPosition);
        return S_OK;
    }

private:
    ~TDecoderStream() = default;
    std::shared_ptr<TPictureSource> FSource;
    std::uint64_t FPosition;
    LONG FReferences = 1;
};

// The file opened and judged; null when it cannot be opened.
std::shared_ptr<TPictureSource> OpenPicture(const std::string& FileName) {
    auto source = std::make_shared<TPictureSource>();
    if (FileName.empty() || !source->File.Open(FileName, sys::TFile::Mode::Read)) return nullptr;
    const std::int64_t end = source->File.Seek(0, 2);
    if (end < 0) return nullptr;
    source->Size = static_cast<std::uint64_t>(end);
    source->Prepare();
    return source;
}

// A decoder for the picture: over the bounded bytes made for it, or, where they are the file's
// own, over the file by name (or the block in memory) as the system reads any file.
bool CreateDecoder(const std::string& FileName, const std::shared_ptr<TPictureSource>& Source,
                   TComRef<IWICImagingFactory>& Factory, TComRef<IWICBitmapDecoder>& Decoder) {
    if (!MakeFactory(Factory)) return false;
    if (!Source->Input.Bytes.Whole()) {
        TComRef<IStream> stream;
        *stream.Put() = new TDecoderStream(Source);
        return SUCCEEDED(Factory->CreateDecoderFromStream(
            stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, Decoder.Put()));
    }
    if (Source->Memory) {
        TComRef<IWICStream> stream;
        // The stream only reads the block, whatever its signature says.
        if (FAILED(Factory->CreateStream(stream.Put())) ||
            FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(Source->Memory),
                                                static_cast<DWORD>(Source->Size))))
            return false;
        return SUCCEEDED(Factory->CreateDecoderFromStream(
            stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, Decoder.Put()));
    }
    Source->File.Close();
    const std::wstring name = sys::FileNameToWide(FileName);
    return !name.empty() &&
           SUCCEEDED(Factory->CreateDecoderFromFilename(
               name.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, Decoder.Put()));
}

// The chosen frame of the decoder into the buffer that Allocate gives for the picture's size.
// Nothing is asked of Allocate before the frame's size has been checked; false when a step
// fails, the buffer's contents then undefined.
bool DecodeFrame(IWICImagingFactory* Factory, IWICBitmapDecoder* Decoder,
                 const tk::TPictureSize& Declared, COLORREF Background,
                 const TWicAllocate& Allocate) {
    UINT frames = 0;
    if (FAILED(Decoder->GetFrameCount(&frames)) || frames == 0) return false;
    // The first frame: an icon file reaches the decoder with the one image it shows.
    TComRef<IWICBitmapFrameDecode> frame;
    if (FAILED(Decoder->GetFrame(0, frame.Put()))) return false;
    UINT frameWidth = 0, frameHeight = 0;
    if (FAILED(frame->GetSize(&frameWidth, &frameHeight)) || frameWidth == 0 || frameHeight == 0)
        return false;
    CheckPixels(frameWidth, frameHeight);
    const TPlacement place = PlacementOf(Decoder, frame.Get(), frameWidth, frameHeight, Declared);
    const UINT width = place.Width, height = place.Height;
    CheckPixels(width, height);
    // The part of the frame inside the picture (a frame may reach past the logical screen).
    const UINT shownWidth = place.Left < width ? std::min(frameWidth, width - place.Left) : 0;
    const UINT shownHeight =
        shownWidth != 0 && place.Top < height ? std::min(frameHeight, height - place.Top) : 0;

    // The sizes come from the file: refuse what would wrap or exceed one buffer of ours.
    const auto row24 = tk::CheckedProduct({width, 3});
    const auto row32 = tk::CheckedProduct({frameWidth, 4});
    if (!row24 || !row32) return false;
    const std::uint64_t stride = (*row24 + 3) & ~std::uint64_t{3};
    if (!tk::CheckedProduct({stride, height})) return false;

    TComRef<IWICFormatConverter> converter;
    if (FAILED(Factory->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;

    std::uint8_t* bits = Allocate(static_cast<int>(width), static_cast<int>(height));
    if (!bits) return false;
    const std::uint8_t backB = GetBValue(Background), backG = GetGValue(Background),
                       backR = GetRValue(Background);
    if (shownWidth != width || shownHeight != height) {
        for (UINT y = 0; y < height; ++y) {
            std::uint8_t* dst = bits + stride * y;
            for (UINT x = 0; x < width; ++x, dst += 3)
                dst[0] = backB, dst[1] = backG, dst[2] = backR;
        }
    }

    const std::uint64_t rowBytes = std::uint64_t{shownWidth} * 4;
    const UINT strip = std::max<UINT>(
        1, static_cast<UINT>(std::min<std::uint64_t>(StripBytes / *row32, shownHeight)));
    std::vector<std::uint8_t> buffer(shownHeight ? static_cast<std::size_t>(rowBytes * strip) : 0);
    for (UINT top = 0; top < shownHeight; top += strip) {
        const UINT rows = std::min(strip, shownHeight - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(shownWidth),
                           static_cast<INT>(rows)};
        if (FAILED(converter->CopyPixels(&rect, static_cast<UINT>(rowBytes),
                                         static_cast<UINT>(rowBytes * rows), buffer.data())))
            return false;
        for (UINT r = 0; r < rows; ++r) {
            const std::uint8_t* src = buffer.data() + rowBytes * r;
            std::uint8_t* dst = bits + stride * (height - 1 - (place.Top + top + r)) +
                                std::uint64_t{place.Left} * 3;
            for (UINT x = 0; x < shownWidth; ++x, src += 4, dst += 3) {
                const unsigned a = src[3];
                if (a == 255) {
                    dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
                } else {
                    dst[0] = Over(src[0], a, backB);
                    dst[1] = Over(src[1], a, backG);
                    dst[2] = Over(src[2], a, backR);
                }
            }
        }
    }
    return true;
}

// The picture into a 24-bit section that Bitmap adopts once the whole picture is in.
bool DecodeFrame(IWICImagingFactory* Factory, IWICBitmapDecoder* Decoder,
                 const tk::TPictureSize& Declared, TBitmap* Bitmap, COLORREF Background) {
    TGdiBitmap section;
    const auto allocate = [&section](int Width, int Height) -> std::uint8_t* {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = Width;
        info.bmiHeader.biHeight = Height; // bottom-up, as every DIB of ours
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        section.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        return static_cast<std::uint8_t*>(bits);
    };
    if (!DecodeFrame(Factory, Decoder, Declared, Background, allocate)) return false;
    GdiFlush(); // the section's bits are ours to write only until GDI uses the bitmap
    Bitmap->SetPalette(nullptr);
    Bitmap->SetHandle(section.Release());
    return true;
}

// One pattern of a decoder's extension list, or nothing for an entry that could break a filter
// ("|" separates its fields, ";" its patterns).
std::wstring PatternOf(std::wstring Ext) {
    const auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    Ext.erase(Ext.begin(), std::find_if_not(Ext.begin(), Ext.end(), blank));
    Ext.erase(std::find_if_not(Ext.rbegin(), Ext.rend(), blank).base(), Ext.end());
    if (Ext.size() < 2 || Ext[0] != L'.') return {};
    for (wchar_t c : Ext.substr(1))
        if (c < 0x20 || blank(c) || wcschr(L"|;*?.\\/:\"<>", c)) return {};
    return L"*" + Ext;
}

std::wstring LowerAscii(std::wstring S) {
    for (wchar_t& c : S)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return S;
}

} // namespace

bool WicLoadFromFile(const std::string& FileName, TBitmap* Bitmap, COLORREF Background) {
    if (!Bitmap) return false;
    const auto source = OpenPicture(FileName);
    if (!source) return false;
    TComApartment apartment;
    TComRef<IWICImagingFactory> factory;
    TComRef<IWICBitmapDecoder> decoder;
    return CreateDecoder(FileName, source, factory, decoder) &&
           DecodeFrame(factory.Get(), decoder.Get(), source->Input.Size, Bitmap, Background);
}

bool WicDecodeFile(const std::string& FileName, COLORREF Background, const TWicAllocate& Allocate) {
    if (!Allocate) return false;
    const auto source = OpenPicture(FileName);
    if (!source) return false;
    TComApartment apartment;
    TComRef<IWICImagingFactory> factory;
    TComRef<IWICBitmapDecoder> decoder;
    return CreateDecoder(FileName, source, factory, decoder) &&
           DecodeFrame(factory.Get(), decoder.Get(), source->Input.Size, Background, Allocate);
}

bool WicLoadFromMemory(const void* Data, std::size_t Count, TBitmap* Bitmap, COLORREF Background) {
    const std::uint64_t count = Count; // a stream over memory holds at most 32 bits of bytes
    if (!Bitmap || !Data || count == 0 || count > MAXDWORD) return false;
    const auto source = std::make_shared<TPictureSource>();
    source->Memory = static_cast<const std::uint8_t*>(Data);
    source->Size = count;
    source->Prepare();
    TComApartment apartment;
    TComRef<IWICImagingFactory> factory;
    TComRef<IWICBitmapDecoder> decoder;
    return CreateDecoder({}, source, factory, decoder) &&
           DecodeFrame(factory.Get(), decoder.Get(), source->Input.Size, Bitmap, Background);
}

std::string WicFilePatterns() {
    TComApartment apartment;
    TComRef<IWICImagingFactory> factory;
    if (!MakeFactory(factory)) return {};
    TComRef<IEnumUnknown> components;
    if (FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault,
                                                  components.Put())))
        return {};

    std::wstring list;
    std::vector<std::wstring> seen; // lower-cased: a filter's patterns ignore case
    for (;;) {
        TComRef<IUnknown> component;
        ULONG fetched = 0;
        if (components->Next(1, component.Put(), &fetched) != S_OK || fetched != 1) break;
        TComRef<IWICBitmapCodecInfo> codec;
        if (FAILED(component->QueryInterface(IID_IWICBitmapCodecInfo,
                                             reinterpret_cast<void**>(codec.Put()))))
            continue;
        UINT length = 0;
        if (FAILED(codec->GetFileExtensions(0, nullptr, &length)) || length == 0) continue;
        std::vector<wchar_t> text(length + 1, L'\0');
        if (FAILED(codec->GetFileExtensions(length, text.data(), &length))) continue;
        text.back() = L'\0';
        std::wstring all(text.data());
        // Windows separates the extensions with ",", some systems with ";".
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t end = std::min(all.find_first_of(L",;", start), all.size());
            const std::wstring pattern = PatternOf(all.substr(start, end - start));
            start = end + 1;
            if (pattern.empty()) continue;
            const std::wstring key = LowerAscii(pattern);
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            if (!list.empty()) list += L';';
            list += pattern;
        }
    }
    return WideToUtf8(list);
}
