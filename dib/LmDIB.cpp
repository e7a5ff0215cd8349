/*
 * Keeps device-independent bitmaps in reference-counted stores and lets picture objects share,
 * replace and edit them. The free functions obtain and release the file mappings that hold the
 * pixels; a store builds its header, colour table and buffer on them, and a TLmDIB reaches its
 * picture through one counted reference. Assigning one TLmDIB to another shares the store, a
 * change of shape swaps in a new blank store, and an edit in place calls UniqueDIB first, so other
 * users keep their picture. The palette is cached in the store and must be dropped or replaced
 * when the colour table changes.
 */
#include "dib/LmDIB.h"

#include "dib/LmDIBConvert.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/SafeSize.h"

// The test stays in every build, unlike the standard assert, so Condition may contain calls with
// effects, as ReleaseFileMap does with its unmapping.
void DIBAssert(bool Condition, const char* Message) {
    if (!Condition) throw ELmDIBAssert(Message);
}

sys::TFileMapping GetFileMap(std::int64_t Size) {
    bool viewFailed = false;
    sys::TFileMapping map;
    // A size refused here leaves map empty and viewFailed false, so it ends in the same exception
    // as a mapping the system would not make. The bound has to hold before the size is narrowed to
    // 32 bits.
    if (Size > 0 && static_cast<std::uint64_t>(Size) <= tk::MaxBufferSize)
        map = sys::TFileMapping::Create(static_cast<std::uint32_t>(Size), viewFailed);
    if (!map) {
        if (viewFailed) throw EOutOfResources("GetFileMap: Cannot Make View of File Map");
        throw EOutOfResources("GetFileMap: Cannot Make File Mapping Object");
    }
    return map;
}

void GetFileMap(std::int64_t Size, sys::TMapHandle& FileMap, std::uint8_t*& Bits) {
    sys::TFileMapping map = GetFileMap(Size);
    FileMap = map.Handle();
    Bits = static_cast<std::uint8_t*>(map.View());
    map.Release(); // the caller owns the bare handle and view from here on
}

void ReleaseFileMap(sys::TMapHandle FileMap, void* Bits) {
    DIBAssert(sys::UnmapFileView(FileMap, Bits),
              "ReleaseFileMap: Failed To Unmap View of File map");
    DIBAssert(sys::CloseFileMap(FileMap), "ReleaseFileMap: Failed To Close File Map");
}

void ReleaseFileMap(sys::TFileMapping& FileMap) {
    bool unmapFailed = false;
    const bool closed = FileMap.Close(&unmapFailed);
    DIBAssert(!unmapFailed, "ReleaseFileMap: Failed To Unmap View of File map");
    DIBAssert(closed, "ReleaseFileMap: Failed To Close File Map");
}

int DefaultColorCount(int BitCount) {
    switch (BitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

void ReleaseDIBInfosBits(TDIBInfos& Infos) {
    // The fields are cleared before the release, which can raise, so Infos is not left pointing at
    // an unmapped view. A record made by View has no FileMap and merely forgets its borrowed
    // pointer.
    Infos.ImageSize = 0;
    Infos.Bits = nullptr;
    if (Infos.FileMap) ReleaseFileMap(Infos.FileMap);
}

void NewDIBInfosBits(TDIBInfos& Infos, std::int64_t Size) {
    // The new buffer is made before the old one goes, so a failed allocation leaves Infos as it
    // was. Infos may be a View: its borrowed pixels are then replaced without being released.
    sys::TFileMapping map = GetFileMap(Size);
    ReleaseDIBInfosBits(Infos);
    Infos.Bits = static_cast<std::uint8_t*>(map.View());
    Infos.ImageSize = static_cast<std::int32_t>(Size);
    Infos.FileMap = std::move(map);
}

sys::TPaletteHandle GetPaletteFromDIBInfos(const TDIBInfos& Infos) {
    unsigned n = Infos.Header.biClrUsed;
    if (n == 0) return nullptr;
    sys::TPaletteEntry entries[256];
    // Palette entries start with red while colour-table entries start with blue, so the channels
    // are picked one by one. A biClrUsed above 256 is cut to what the array holds.
    for (unsigned i = 0; i < n && i < 256; ++i)
        entries[i] = {Infos.ColorTable[i].rgbRed, Infos.ColorTable[i].rgbGreen,
                      Infos.ColorTable[i].rgbBlue, 0};
    sys::TPaletteHandle p = sys::CreatePaletteOf(entries, n > 256 ? 256 : n);
    if (!p) throw EOutOfResources("GetPaletteFromDIBInfos: Cannot Make Palette");
    return p;
}

// ---- TLmInternalDIB ------------------------------------------------------------------------

TLmInternalDIB::TLmInternalDIB() {
    CreateDIB(1, 1, 8, 2);
}

TLmInternalDIB::~TLmInternalDIB() {
    FreeDIB();
}

void TLmInternalDIB::CreateDIB(std::int32_t AWidth, std::int32_t AHeight, std::int32_t BitCount,
                               std::int32_t ColorCount) {
    const bool depthOk = BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 24;
    // Widened before the absolute value is taken, because the lowest 32-bit height has no positive
    // 32-bit counterpart. A 24-bit picture of 10 by -5 has 5 rows of 30 bytes padded to 32, so 160
    // bytes.
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(AHeight));
    std::optional<std::uint64_t> size;
    if (AWidth > 0 && AHeight != 0 && ColorCount >= 0 && ColorCount <= 256 && depthOk)
        size = tk::CheckedProduct({static_cast<std::uint64_t>(rows),
                                   static_cast<std::uint64_t>(RowStride(AWidth, BitCount))});
    // A picture whose buffer would pass the size a DIB can declare is as invalid as a zero one.
    if (!size) throw ELmDIBInvalidDIBPara("TLmInternalDIB.CreateDIB: Invalid Parameters");

    // A fresh mapping is already zero: the blank picture costs no pass over its pixels.
    NewDIBInfosBits(Infos, static_cast<std::int64_t>(*size));
    // The old handle is overwritten, not deleted, so a store that already caches a palette has to
    // go through FreeDIB first.
    PaletteHandle = nullptr;
    Width = AWidth;
    Height = static_cast<std::int32_t>(rows);
    Infos.Header = {};
    Infos.Header.biSize = 40;
    Infos.Header.biWidth = AWidth;
    // The sign stays in the header, where a negative height means rows stored from the top down;
    // the store's own Height is the plain row count.
    Infos.Header.biHeight = AHeight;
    Infos.Header.biPlanes = 1;
    Infos.Header.biBitCount = static_cast<std::uint16_t>(BitCount);
    Infos.Header.biCompression = biRGB;
    Infos.Header.biClrUsed = static_cast<std::uint32_t>(ColorCount);
    std::memset(Infos.ColorTable, 0, sizeof Infos.ColorTable);
}

void TLmInternalDIB::FreeDIB() {
    ReleaseDIBInfosBits(Infos);
    if (PaletteHandle) {
        sys::DeletePaletteOf(PaletteHandle);
        PaletteHandle = nullptr;
    }
}

void TLmInternalDIB::UpdatePalette() {
    // Other users of a shared store may be using the cached handle, so it is deleted only under a
    // single reference. GetPalette builds a new one from the colour table when next asked.
    DIBAssert(RefCount == 1, "TLmInternalDIB.UpdatePalette: RefCount Must be 1");
    if (PaletteHandle) {
        sys::DeletePaletteOf(PaletteHandle);
        PaletteHandle = nullptr;
    }
}

void TLmInternalDIB::Install(TDIBInfos&& R) {
    FreeDIB();
    Infos = std::move(R);
    Width = Infos.Header.biWidth;
    Height = static_cast<std::int32_t>(DIBRows(Infos.Header));
    // FreeDIB has already removed the palette, so what this call adds is the check that the store
    // is unshared.
    UpdatePalette();
}

// ---- TLmDIB ---------------------------------------------------------------------------------

namespace {

constexpr const char* AssertPalette = "TLmDIB.GetPalette: InternalDIB Should not be Nil";

// The two fixed palettes of the halftone drawing modes, made on first use and kept until the
// program ends.
struct FixedPalettes {
    sys::TPaletteHandle HalfTone = nullptr;
    sys::TPaletteHandle BlackWhite = nullptr;
    ~FixedPalettes() {
        if (HalfTone) sys::DeletePaletteOf(HalfTone);
        if (BlackWhite) sys::DeletePaletteOf(BlackWhite);
    }
};
FixedPalettes& Fixed() {
    static FixedPalettes f;
    return f;
}

sys::TPaletteHandle MakeFixedPalette(const sys::TPaletteEntry* entries, unsigned count) {
    sys::TPaletteHandle p = sys::CreatePaletteOf(entries, count);
    if (!p) throw EOutOfResources("TLmDIB.GetPalette: Cannot Make Palette(1)");
    return p;
}

sys::TPaletteHandle PaletteOfTable(const TRGBQuad* table, unsigned count) {
    sys::TPaletteEntry e[256];
    for (unsigned i = 0; i < count; ++i)
        e[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return MakeFixedPalette(e, count);
}

sys::TPaletteHandle HalfTonePalette() {
    // The handle is stored only once it has been made, so after a failure the next call tries
    // again. It belongs to this cache and not to a store, so whoever receives it must not delete
    // it.
    if (!Fixed().HalfTone) Fixed().HalfTone = PaletteOfTable(HalfToneColorTable(), 215);
    return Fixed().HalfTone;
}

sys::TPaletteHandle BlackWhitePalette() {
    if (!Fixed().BlackWhite) Fixed().BlackWhite = PaletteOfTable(BlackWhiteColorTable(), 2);
    return Fixed().BlackWhite;
}

std::unique_ptr<TGraphic> NewLmDIB() {
    return std::make_unique<TLmDIB>();
}

// The library's graphic class serves clipboard DIBs and ".dib" files.
const bool registered = [] {
    const TGraphicClass cls{"TLmDIB", &NewLmDIB};
    TPicture::RegisterClipboardFormat(CF_DIB_FORMAT, cls);
    TPicture::RegisterFileFormat("dib", "Device Independent Bitmap", cls);
    return true;
}();

} // namespace

TLmDIB::TLmDIB() {
    InternalDIB.Adopt(std::make_unique<TLmInternalDIB>());
    UpdatePaletteModified();
}

TLmDIB::~TLmDIB() {
    // ReleaseInternalDIB asserts on a missing store, and a caller may already have released it
    // through that public method.
    if (InternalDIB) ReleaseInternalDIB();
}

void TLmDIB::ReleaseInternalDIB() {
    DIBAssert(InternalDIB != nullptr, "TLMDIB.ReleaseInternalDIB: InternalDIB should not be Nil");
    InternalDIB.Release();
}

void TLmDIB::UpdatePaletteModified() {
    // In spite of its name this changes nothing: it checks that the store has one user after a
    // replacement or an edit.
    DIBAssert(InternalDIB->RefCount == 1, "TLmDIB.UpdatePaletteModified RefCount Must be 1");
}

void TLmDIB::UniqueDIB() {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.UniqueDIB: InternalDIB Should not be Nil");
    if (InternalDIB->RefCount == 1) return;
    // The empty constructor avoids a 1 by 1 buffer that would be thrown away at once.
    // PaletteHandle stays null in the copy, because each store deletes its own handle and one
    // handle cannot belong to two.
    auto copy = std::unique_ptr<TLmInternalDIB>(new TLmInternalDIB(TLmInternalDIB::TEmpty{}));
    const TLmInternalDIB& shared = *InternalDIB;
    copy->Width = shared.Width;
    copy->Height = shared.Height;
    copy->Infos = shared.Infos.View();
    NewDIBInfosBits(copy->Infos, shared.Infos.ImageSize);
    std::memcpy(copy->Infos.Bits, shared.Infos.Bits, static_cast<size_t>(shared.Infos.ImageSize));
    // Only a finished copy replaces the shared store, so a failure above leaves this object as it
    // was. With three users the old store falls to RefCount 2 and the copy has 1.
    ReplaceInternalDIB(std::move(copy));
    UpdatePaletteModified();
}

void TLmDIB::ReplaceInternalDIB(std::unique_ptr<TLmInternalDIB> Store) {
    ReleaseInternalDIB();
    InternalDIB.Adopt(std::move(Store));
}

void TLmDIB::ReplaceWithBlank(std::int32_t AWidth, std::int32_t AHeight, std::int32_t BitCount,
                              std::int32_t ColorCount) {
    auto store = std::unique_ptr<TLmInternalDIB>(new TLmInternalDIB(TLmInternalDIB::TEmpty{}));
    store->CreateDIB(AWidth, AHeight, BitCount, ColorCount);
    ReplaceInternalDIB(std::move(store));
    UpdatePaletteModified();
    Changed(this);
}

void TLmDIB::CreateBlank(int AWidth, int AHeight, int BitCount) {
    ReplaceWithBlank(AWidth, AHeight, BitCount, DefaultColorCount(BitCount));
}

int TLmDIB::GetWidth() {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.GetWidth: InternalDIB Should not be Nil");
    return InternalDIB->Width;
}

int TLmDIB::GetHeight() {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.GetHeight: InternalDIB Should not be Nil");
    return InternalDIB->Height;
}

std::uint16_t TLmDIB::GetBitCount() {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.GetBitCount: InternalDIB Should not be Nil");
    return InternalDIB->Infos.Header.biBitCount;
}

std::int32_t TLmDIB::GetPaletteSize() {
    DIBAssert(InternalDIB != nullptr, AssertPalette);
    return static_cast<std::int32_t>(InternalDIB->Infos.Header.biClrUsed);
}

bool TLmDIB::GetEmpty() {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.GetEmpty: InternalDIB Should not be Nil");
    return false;
}

std::uint16_t TLmDIB::GetClipboardFormat() {
    return CF_DIB_FORMAT;
}

void TLmDIB::SetWidth(int Value) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.SetWidth: InternalDIB Should not be Nil");
    if (Value <= 0) throw ELmDIBInvalidDIBPara("TLmDIB.SetWidth: Invalid Width");
    if (Value == InternalDIB->Width) return;
    const TBitmapInfoHeader& h = InternalDIB->Infos.Header;
    // The old pixels and colours are lost; only the depth and the number of colours carry over.
    // They are passed by value, as h refers into the store that this call may destroy.
    ReplaceWithBlank(Value, InternalDIB->Height, h.biBitCount,
                     static_cast<std::int32_t>(h.biClrUsed));
}

void TLmDIB::SetHeight(int Value) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.SetWidth: InternalDIB Should not be Nil");
    // A negative height is accepted and gives a top-down picture. Since Height holds the row
    // count, -5 differs from 5 and replaces a 5-row picture by a blank one.
    if (Value == 0) throw ELmDIBInvalidDIBPara("TLmDIB.SetWidth: Invalid Height");
    if (Value == InternalDIB->Height) return;
    const TBitmapInfoHeader& h = InternalDIB->Infos.Header;
    ReplaceWithBlank(InternalDIB->Width, Value, h.biBitCount,
                     static_cast<std::int32_t>(h.biClrUsed));
}

void TLmDIB::SetBitCount(std::int32_t Value) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.SetBitCount: InternalDIB Should not be Nil");
    if (Value != 1 && Value != 4 && Value != 8 && Value != 24)
        throw ELmDIBInvalidDIBPara("TLmDIB.SetBitCount: Invalid BitCount");
    // A change of depth blanks the picture; SetPixelFormat is the way to convert it. The
    // comparison ignores compression, so an RLE picture of the same depth stays as it is.
    if (Value == InternalDIB->Infos.Header.biBitCount) return;
    ReplaceWithBlank(InternalDIB->Width, InternalDIB->Height, Value, DefaultColorCount(Value));
}

void TLmDIB::Assign(TPersistent* Source) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.Assign: InternalDIB Should not be Nil");
    if (!Source) {
        ReplaceInternalDIB(std::make_unique<TLmInternalDIB>());
        UpdatePaletteModified();
        return;
    }
    if (auto* other = dynamic_cast<TLmDIB*>(Source)) {
        // Without this, the release below would drop the very reference that is to be shared. Two
        // objects already on one store are fine: its count goes from 2 to 1 and back.
        if (other == this) return;
        // Sharing: the source's store gains a user, nothing is copied.
        ReleaseInternalDIB();
        InternalDIB.Share(other->InternalDIB);
        BWColor = other->BWColor;
        ConvertMethod = other->ConvertMethod;
        HalftoneMode = other->HalftoneMode;
        return;
    }
#ifdef _WIN32
    if (AssignFromBitmap(Source)) return;
#endif
    TLmGraphic::Assign(Source);
}

void TLmDIB::AssignTo(TPersistent* Dest) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.AssignTo: InternalDIB Should not be Nil");
    if (auto* other = dynamic_cast<TLmDIB*>(Dest)) {
        other->Assign(this);
        return;
    }
#ifdef _WIN32
    if (AssignToBitmap(Dest)) return;
#endif
    TLmGraphic::AssignTo(Dest);
}

sys::TPaletteHandle TLmDIB::GetPalette() {
    DIBAssert(InternalDIB != nullptr, AssertPalette);
    if (HalftoneMode == 1) return HalfTonePalette();
    if (HalftoneMode == 2) return BlackWhitePalette();
    // Caching the palette in a shared store changes no picture, so it needs no private copy.
    if (!InternalDIB->PaletteHandle && InternalDIB->Infos.Header.biClrUsed != 0)
        InternalDIB->PaletteHandle = GetPaletteFromDIBInfos(InternalDIB->Infos);
    // Null for a picture without colours. The handle stays with the store, which deletes it.
    return InternalDIB->PaletteHandle;
}

void TLmDIB::SetPalette(sys::TPaletteHandle Value) {
    DIBAssert(InternalDIB != nullptr, "TLmDIB.SetPalette: InternalDIB Should not be Nil");
    UniqueDIB();
    TLmInternalDIB& store = *InternalDIB;
    if (!Value) {
        // Without a colour table a cached palette would describe colours the DIB no longer has.
        store.Infos.Header.biClrUsed = 0;
        store.UpdatePalette();
    } else {
        sys::TPaletteEntry entries[256];
        unsigned n = sys::GetPaletteEntriesOf(Value, 0, 256, entries);
        // Tested before the store's colours are touched, so a bad handle leaves them unchanged.
        // Pixels are not remapped: index 3 simply shows the new entry 3.
        if (n == 0) throw ELmDIBInvalidPalette("TLmDIB.SetPalette: Invalid Palette");
        store.Infos.Header.biClrUsed = n;
        for (unsigned i = 0; i < n; ++i)
            store.Infos.ColorTable[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed,
                                         0};
        // The store takes the handle over; a different one cached before goes.
        if (store.PaletteHandle && store.PaletteHandle != Value)
            sys::DeletePaletteOf(store.PaletteHandle);
        // From here on FreeDIB or UpdatePalette deletes Value, so the caller must not.
        store.PaletteHandle = Value;
    }
    UpdatePaletteModified();
    Changed(this);
}
