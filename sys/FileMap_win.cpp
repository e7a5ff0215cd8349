/*
 * Makes paging-file mappings with one view each and keeps an atomic count of them, raised once
 * both handle and view exist and lowered when a handle is closed.
 */
#include "sys/FileMap.h"

#include <atomic>
#include <windows.h>

namespace sys {

namespace {
std::atomic<int> live{0};
}

bool CreateFileMap(std::uint32_t size, TMapHandle& map, void*& view, bool& viewFailed) {
    viewFailed = false;
    if (size == 0) return false;
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (!h) return false;
    // A length of 0 maps from the offset to the end, here the whole object.
    void* v = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0);
    if (!v) {
        CloseHandle(h);
        viewFailed = true;
        return false;
    }
    ++live;
    map = reinterpret_cast<TMapHandle>(h);
    view = v;
    return true;
}

bool UnmapFileView(TMapHandle, void* view) {
    return UnmapViewOfFile(view) != 0;
}

bool CloseFileMap(TMapHandle map) {
    if (!CloseHandle(reinterpret_cast<HANDLE>(map))) return false;
    --live;
    return true;
}

int LiveFileMapCount() {
    return live;
}

} // namespace sys
