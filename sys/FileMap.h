#pragma once
// Pixel buffers live in unnamed shared-memory objects so that a DIB section can later be laid
// over the very same memory. Win32: a paging-file mapping; POSIX: an anonymous memfd.
#include <cstdint>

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

} // namespace sys
