#include "app/SystemServices.h"

#include <windows.h>

#include <shellapi.h>

#include "sys/Wallpaper.h"
#include "toolkit/Text.h"

namespace lv {

bool TSystemServices::OpenFile(const std::string& FileName) {
    const auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", AnsiToWide(FileName).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return rc > 32;
}

bool TSystemServices::ShowInFolder(const std::string& FileName) {
    const std::wstring args = L"/select,\"" + AnsiToWide(FileName) + L"\"";
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", L"explorer.exe", args.c_str(), nullptr, SW_SHOWNORMAL));
    return rc > 32;
}

namespace {

class TWindowsServices : public TSystemServices {
public:
    std::string WindowsDirectory() override { return sys::WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& FileName) override {
        return sys::SetDeskWallpaper(FileName);
    }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override { return sys::CurrentUserKey(); }
};

} // namespace

TSystemServices& SystemServices() {
    static TWindowsServices services;
    return services;
}

} // namespace lv
