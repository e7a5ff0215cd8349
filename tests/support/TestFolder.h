#pragma once
// Scratch folders for the host and file-search tests, named in UTF-8 as the program names files,
// and the test plug-ins built beside the test program.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/File.h"

#ifdef _WIN32
#include <windows.h>

#include "sys/Text.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testfolder {

#ifdef _WIN32
inline constexpr char Sep = '\\';
#else
inline constexpr char Sep = '/';
#endif

inline std::string ProgramDir() {
#ifdef _WIN32
    wchar_t buf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::string path = sys::WideToUtf8(buf);
#else
    std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
#endif
    return path.substr(0, path.rfind(Sep) + 1);
}

inline bool MakeDir(const std::string& Path) {
#ifdef _WIN32
    return CreateDirectoryW(sys::FileNameToWide(Path).c_str(), nullptr) != 0;
#else
    return mkdir(Path.c_str(), 0755) == 0;
#endif
}

inline std::vector<unsigned char> ReadBytes(const std::string& Path) {
    std::vector<unsigned char> data;
    sys::TFile f;
    if (!f.Open(Path, sys::TFile::Mode::Read)) return data;
    unsigned char buf[4096];
    for (std::int64_t n; (n = f.Read(buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
    return data;
}

inline void WriteBytes(const std::string& Path, const std::vector<unsigned char>& Data) {
    sys::TFile f;
    if (!f.Open(Path, sys::TFile::Mode::Create)) throw std::runtime_error("cannot write " + Path);
    if (!Data.empty()) f.Write(Data.data(), static_cast<std::int64_t>(Data.size()));
}

// A fresh folder under the temporary folder; removed with everything in it at the end.
class TTempDir {
public:
    TTempDir() {
#ifdef _WIN32
        wchar_t buf[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, buf);
        std::string root = sys::WideToUtf8(buf);
        const unsigned long pid = GetCurrentProcessId();
#else
        std::string root = std::filesystem::temp_directory_path().string() + "/";
        const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
        static int serial = 0;
        FPath = root + "lvpa-" + std::to_string(pid) + "-" + std::to_string(++serial) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        if (!MakeDir(FPath)) throw std::runtime_error("cannot make " + FPath);
        FPath += Sep;
    }
    ~TTempDir() {
        for (const std::string& name : FNames) sys::RemoveFile(FPath + name);
        std::error_code ec;
#ifdef _WIN32
        std::filesystem::remove_all(std::filesystem::path(sys::FileNameToWide(FPath)), ec);
#else
        std::filesystem::remove_all(std::filesystem::path(FPath), ec);
#endif
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The folder, ending in the separator.
    const std::string& Path() const {
        return FPath;
    }
    std::string Mask(const std::string& Pattern = "*.SPI") const {
        return FPath + Pattern;
    }

    void Write(const std::string& Name, const std::vector<unsigned char>& Data) {
        WriteBytes(FPath + Name, Data);
        FNames.push_back(Name);
    }
    // The test plug-in "lv<Variant>.spi", copied under Name (by default its own).
    void AddPlugIn(const std::string& Variant, std::string Name = {}) {
        if (Name.empty()) Name = "lv" + Variant + ".spi";
        const auto data = ReadBytes(ProgramDir() + "lv" + Variant + ".spi");
        if (data.empty()) throw std::runtime_error("no test plug-in " + Variant);
        Write(Name, data);
    }
    // Hides the file as the system does: the hidden attribute, or a leading dot on POSIX.
    std::string HiddenName(const std::string& Name) const {
#ifdef _WIN32
        return Name;
#else
        return "." + Name;
#endif
    }
    void Hide([[maybe_unused]] const std::string& Name) {
#ifdef _WIN32
        SetFileAttributesW(sys::FileNameToWide(FPath + Name).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
    }

private:
    std::string FPath;
    std::vector<std::string> FNames;
};

} // namespace testfolder
