#pragma once
// What both ends of the 32-bit helper share (Windows only): blocks of shared memory without
// names, and the helper's command line, which carries the values of the handles it inherits.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "toolkit/Handles_win.h"

namespace plugins {

// A view of a file mapping, unmapped with its owner.
class TSharedView {
public:
    TSharedView() = default;
    TSharedView(HANDLE Mapping, DWORD Access, std::size_t Size)
        : FData(static_cast<std::uint8_t*>(MapViewOfFile(Mapping, Access, 0, 0, Size))),
          FSize(FData ? Size : 0) {}
    ~TSharedView() {
        if (FData) UnmapViewOfFile(FData);
    }
    TSharedView(TSharedView&& O) noexcept
        : FData(std::exchange(O.FData, nullptr)), FSize(std::exchange(O.FSize, 0)) {}
    TSharedView& operator=(TSharedView&& O) noexcept {
        std::swap(FData, O.FData);
        std::swap(FSize, O.FSize);
        return *this;
    }
    std::uint8_t* Data() const { return FData; }
    std::size_t Size() const { return FSize; }
    explicit operator bool() const { return FData != nullptr; }

private:
    std::uint8_t* FData = nullptr;
    std::size_t FSize = 0;
};

// A new block of Size bytes in the paging file, no name, whole readable and writable.
inline tk::THandle NewSharedBlock(std::uint64_t Size, bool Inheritable = false) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, Inheritable};
    return tk::THandle(CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE,
                                          static_cast<DWORD>(Size >> 32), static_cast<DWORD>(Size),
                                          nullptr));
}

// The handles the helper inherits, in the order of its command line.
struct THelperHandles {
    HANDLE Parent = nullptr;  // the parent process: the helper ends with it
    HANDLE Request = nullptr; // event: a request lies in the control block
    HANDLE Reply = nullptr;   // event: the reply lies there
    HANDLE Control = nullptr; // the control block (spi::ControlSize bytes)
};

std::wstring HelperCommandLine(const std::wstring& Program, const THelperHandles& H);
std::optional<THelperHandles> ParseHelperCommandLine(const wchar_t* CommandLine);

// The helper's request loop; returns when the parent ends or asks nonsense.
int RunSpiHelper(const THelperHandles& H);

} // namespace plugins
