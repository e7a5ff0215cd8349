#include "app/SystemServices.h"

#include "sys/Wallpaper.h"

namespace lv {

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
