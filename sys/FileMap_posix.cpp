#include "sys/FileMap.h"

#include <atomic>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

// The handle is the descriptor plus one, so that descriptor 0 never reads as "no mapping".
namespace {
std::atomic<int> live{0};
int Fd(TMapHandle map) {
    return static_cast<int>(map) - 1;
}
} // namespace

bool CreateFileMap(std::uint32_t size, TMapHandle& map, void*& view, bool& viewFailed) {
    viewFailed = false;
    if (size == 0) return false;
    int fd = memfd_create("lorvandel-dib", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return false;
    }
    // A picture's buffer is written all over soon after it is made: its pages are filled in one
    // go here rather than one fault at a time, which costs several times as much.
    void* v = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (v == MAP_FAILED) {
        close(fd);
        viewFailed = true;
        return false;
    }
    ++live;
    map = static_cast<TMapHandle>(fd) + 1;
    view = v;
    return true;
}

bool UnmapFileView(TMapHandle map, void* view) {
    // The view always covers the whole object, so its length is the object's size.
    struct stat st;
    if (fstat(Fd(map), &st) != 0) return false;
    return munmap(view, static_cast<size_t>(st.st_size)) == 0;
}

bool CloseFileMap(TMapHandle map) {
    if (close(Fd(map)) != 0) return false;
    --live;
    return true;
}

int LiveFileMapCount() {
    return live;
}

} // namespace sys
