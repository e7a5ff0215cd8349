#include "sys/FileMap.h"

#include <mutex>
#include <sys/mman.h>
#include <unordered_map>

namespace sys {

// Nothing on POSIX lays a second view over a picture's buffer (there is no DIB section), so the
// object is private anonymous memory, as a large malloc block is: the kernel may back it with
// large pages, and a 4K picture then costs a few dozen page faults instead of six thousand.
// The handle names a record of the object, so that a stale or foreign handle is refused rather
// than followed.
namespace {

struct TObject {
    void* View;
    std::uint32_t Size;
};

struct TRegistry {
    std::mutex Lock;
    std::unordered_map<TMapHandle, TObject> Objects;
    TMapHandle Last = 0;
};

// Made on first use, so that a buffer made while statics are set up finds it.
TRegistry& Registry() {
    static TRegistry r;
    return r;
}

} // namespace

bool CreateFileMap(std::uint32_t size, TMapHandle& map, void*& view, bool& viewFailed) {
    viewFailed = false;
    if (size == 0) return false;
    // A picture's buffer is written all over soon after it is made: its pages are filled in one
    // go here rather than one fault at a time, which costs several times as much.
    void* v = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (v == MAP_FAILED) {
        viewFailed = true;
        return false;
    }
    try {
        TRegistry& r = Registry();
        const std::lock_guard<std::mutex> hold(r.Lock);
        const TMapHandle handle = ++r.Last;
        r.Objects.emplace(handle, TObject{v, size});
        map = handle;
    } catch (...) {
        munmap(v, size);
        return false;
    }
    view = v;
    return true;
}

bool UnmapFileView(TMapHandle map, void* view) {
    TRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.Lock);
    const auto it = r.Objects.find(map);
    // The view always covers the whole object.
    if (it == r.Objects.end() || !view || it->second.View != view) return false;
    if (munmap(view, it->second.Size) != 0) return false;
    it->second.View = nullptr;
    return true;
}

bool CloseFileMap(TMapHandle map) {
    TRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.Lock);
    const auto it = r.Objects.find(map);
    if (it == r.Objects.end()) return false;
    // A view still mapped stays, as it did with a descriptor closed under it; callers unmap first.
    r.Objects.erase(it);
    return true;
}

int LiveFileMapCount() {
    TRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.Lock);
    return static_cast<int>(r.Objects.size());
}

} // namespace sys
