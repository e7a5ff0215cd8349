/*
 * Lets the plug-in host decode straight into a TBitmap and looks up the outside viewer's plug-in
 * folder in the registry. The bitmap overloads go through IntoBitmap, which wraps the bitmap in a
 * TBitmapTarget on the stack and calls the overload taking a TPictureTarget; the target's Assign
 * then sizes the bitmap and copies the rows.
 */
#include "plugins/SusiePlugIn.h"

#include <windows.h>

#include "sys/AnsiText.h"
#include "sys/Text.h"
#include "toolkit/Bitmap.h"

namespace {

// Sizes the caller's bitmap to the picture and sets its rows through the bitmap's canvas.
class TBitmapTarget : public TPictureTarget {
public:
    explicit TBitmapTarget(TBitmap* Bitmap) : FBitmap(Bitmap) {}
    void Assign(const TDecodedPicture& Picture) override {
        // Both sizes are set before the bitmap's handle is fetched, so the rows land in a bitmap
        // of the picture's dimensions. Height is a plain row count; the row direction comes from
        // the header in Info.
        FBitmap->SetWidth(Picture.Width);
        FBitmap->SetHeight(Picture.Height);
        SetDIBits(FBitmap->Canvas()->GetHandle(), FBitmap->GetHandle(), 0,
                  static_cast<UINT>(Picture.Height), Picture.Bits,
                  static_cast<const BITMAPINFO*>(Picture.Info), DIB_RGB_COLORS);
    }

private:
    TBitmap* FBitmap;
};

// Runs one decoding into Bitmap; a null bitmap decodes nothing.
template <typename Load> std::int32_t IntoBitmap(TBitmap* Bitmap, Load load) {
    if (!Bitmap) return load(static_cast<TPictureTarget*>(nullptr));
    TBitmapTarget target(Bitmap);
    return load(&target);
}

} // namespace

std::int32_t TSusiePlugIn::LoadFromFile(const std::string& FileName, TBitmap* Bitmap) {
    // The lambda's parameter type selects the TPictureTarget overload; passing the TBitmap pointer
    // on would call this function again.
    return IntoBitmap(Bitmap, [&](TPictureTarget* t) { return LoadFromFile(FileName, t); });
}

std::int32_t TSusiePlugIn::LoadFromMemory(const void* Buffer, int Count, TBitmap* Bitmap) {
    return IntoBitmap(Bitmap, [&](TPictureTarget* t) { return LoadFromMemory(Buffer, Count, t); });
}

std::int32_t TSusiePlugIn::LoadFromMemoryStream(TMemoryStream* Stream, int Count, TBitmap* Bitmap) {
    return IntoBitmap(Bitmap,
                      [&](TPictureTarget* t) { return LoadFromMemoryStream(Stream, Count, t); });
}

std::string TSusiePlugIn::OutsidePlugInFolder() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Halvardo\\Susie\\Plug-in", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return {};
    wchar_t buf[MAX_PATH + 1] = {};
    // The size is in bytes and one element short of buf, so the zeroed last element still ends a
    // value stored without a terminator.
    DWORD type = 0, size = MAX_PATH * sizeof(wchar_t);
    const LONG r =
        RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    std::string folder = sys::WideToUtf8(std::wstring_view(buf, wcsnlen(buf, MAX_PATH)));
    const bool separated =
        sys::EndsWithDelimiter(folder, '\\') || sys::EndsWithDelimiter(folder, '/');
    if (!folder.empty() && !separated) folder += '\\';
    return folder;
}
