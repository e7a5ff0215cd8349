#include "toolkit/Graphics.h"

#include <map>

#include "sys/AnsiText.h"
#include "sys/SysColor.h"
#include "toolkit/SysUtils.h"

TColor ColorToRGB(TColor Color) {
    // The low byte is the system colour's index: 0x8000000F asks for colour 15.
    if (Color < 0) return static_cast<TColor>(sys::GetSystemColor(Color & 0xFF));
    return Color;
}

void TGraphic::Changed(TObject*) {
    Modified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, TFileMode::OpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    const std::string temp = FileName + ".lvtmp";
    try {
        {
            // The inner block destroys the stream before the temporary file takes the target's
            // place.
            TFileStream stream(temp, TFileMode::Create);
            SaveToStream(stream);
        }
        if (!sys::ReplaceFileWith(temp, FileName))
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + sys::LastErrorText());
    } catch (...) {
        sys::RemoveFile(temp);
        throw;
    }
}

namespace {
struct FileFormat {
    std::string Description;
    TGraphicClass Class;
};
std::map<std::string, FileFormat>& FileFormats() {
    static std::map<std::string, FileFormat> m;
    return m;
}
std::map<std::uint16_t, TGraphicClass>& ClipboardFormats() {
    static std::map<std::uint16_t, TGraphicClass> m;
    return m;
}
} // namespace

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  const TGraphicClass& GraphicClass) {
    FileFormats()[sys::AsciiLower(Extension)] = {Description, GraphicClass};
}

void TPicture::RegisterClipboardFormat(std::uint16_t Format, const TGraphicClass& GraphicClass) {
    ClipboardFormats()[Format] = GraphicClass;
}

const TGraphicClass* TPicture::FileFormatClass(const std::string& Extension) {
    auto it = FileFormats().find(sys::AsciiLower(Extension));
    return it == FileFormats().end() ? nullptr : &it->second.Class;
}

std::string TPicture::FileFormatDescription(const std::string& Extension) {
    auto it = FileFormats().find(sys::AsciiLower(Extension));
    return it == FileFormats().end() ? std::string() : it->second.Description;
}

const TGraphicClass* TPicture::ClipboardFormatClass(std::uint16_t Format) {
    auto it = ClipboardFormats().find(Format);
    return it == ClipboardFormats().end() ? nullptr : &it->second;
}
