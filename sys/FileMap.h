#pragma once
// Pixel buffers live in unnamed shared-memory objects so that a DIB section can later be laid
// over the very same memory. Win32: a paging-file mapping; POSIX, where no DIB section exists:
// private anonymous memory behind a handle.
#include <cstdint>
#include <utility>

namespace sys {

// Opaque handle of a mapping object; 0 means none.
using TMapHandle = std::uintptr_t;

// Creates a read-write mapping object of `size` bytes and maps all of it. Fresh memory reads as
// zero. A size of 0 fails, as it does on Windows. Returns false and sets nothing on failure; which
// step failed is told by `viewFailed`.
bool CreateFileMap(std::uint32_t size, TMapHandle& map, void*& view, bool& viewFailed);
bool UnmapFileView(TMapHandle map, void* view);
bool CloseFileMap(TMapHandle map);

// Number of mapping objects created and not yet closed (leak checks in tests).
int LiveFileMapCount();

// Owns one mapping object and its whole view. Moving hands both over; the last owner unmaps and
// closes them.
class TFileMapping {
public:
    TFileMapping() = default;
    // Takes over a mapping made by CreateFileMap.
    TFileMapping(TMapHandle map, void* view, std::uint32_t size)
        : FMap(map), FView(view), FSize(size) {}
    ~TFileMapping() { Close(); }
    TFileMapping(TFileMapping&& other) noexcept
        : FMap(std::exchange(other.FMap, 0)), FView(std::exchange(other.FView, nullptr)),
          FSize(std::exchange(other.FSize, 0)) {}
    TFileMapping& operator=(TFileMapping&& other) noexcept {
        if (this != &other) {
            Close();
            FMap = std::exchange(other.FMap, 0);
            FView = std::exchange(other.FView, nullptr);
            FSize = std::exchange(other.FSize, 0);
        }
        return *this;
    }
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    // An empty owner when the mapping cannot be made; `viewFailed` tells which step failed.
    static TFileMapping Create(std::uint32_t size, bool& viewFailed) {
        TMapHandle map = 0;
        void* view = nullptr;
        if (!CreateFileMap(size, map, view, viewFailed)) return {};
        return {map, view, size};
    }

    TMapHandle Handle() const { return FMap; }
    void* View() const { return FView; }
    std::uint32_t Size() const { return FSize; }
    explicit operator bool() const { return FMap != 0; }

    // Gives the mapping up without closing it; its handle and view are the caller's to release.
    void Release() {
        FMap = 0;
        FView = nullptr;
        FSize = 0;
    }

    // Unmaps the view, then closes the object; the owner is empty afterwards whatever the system
    // said. False when either step failed (`unmapFailed` tells which).
    bool Close(bool* unmapFailed = nullptr) {
        if (unmapFailed) *unmapFailed = false;
        if (!FMap) return true;
        const TMapHandle map = std::exchange(FMap, 0);
        void* view = std::exchange(FView, nullptr);
        FSize = 0;
        const bool unmapped = !view || UnmapFileView(map, view);
        if (unmapFailed) *unmapFailed = !unmapped;
        const bool closed = CloseFileMap(map);
        return unmapped && closed;
    }

private:
    TMapHandle FMap = 0;
    void* FView = nullptr;
    std::uint32_t FSize = 0;
};

} // namespace sys
