/*
 * Implements the file class on plain descriptors. Open first closes what the object held, then
 * stores the new descriptor shifted by one, and the other methods shift it back through Fd before
 * each system call. Read and Write loop until the count is met, because one call may move fewer
 * bytes than asked.
 */
#include "sys/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sys {

// The handle is the descriptor plus one; 0 is "closed".
namespace {
int Fd(std::uintptr_t h) {
    return static_cast<int>(h) - 1;
}
} // namespace

bool TFile::Open(const std::string& name, Mode mode) {
    Close();
    int fd = mode == Mode::Read
                 ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC)
                 : ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Descriptor 0 is a valid result of open; it is stored as 1, so that it is not taken for
    // closed.
    FHandle = static_cast<std::uintptr_t>(fd) + 1;
    return true;
}

void TFile::Close() {
    if (FHandle) ::close(Fd(FHandle));
    FHandle = 0;
}

std::int64_t TFile::Read(void* buffer, std::int64_t count) {
    auto* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(Fd(FHandle), p + done, static_cast<size_t>(count - done));
        // A signal came before any byte was moved: the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file gives a short count, or 0 when nothing was left.
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFile::Write(const void* buffer, std::int64_t count) {
    auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(Fd(FHandle), p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Bytes already written are reported rather than the error: if 60 of 100 went out before
        // the failure, the result is 60.
        if (n <= 0) return done ? done : -1;
        done += n;
    }
    return done;
}

std::int64_t TFile::Seek(std::int64_t offset, int origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return ::lseek(Fd(FHandle), static_cast<off_t>(offset), whence[origin]);
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

std::string LastErrorText() {
    return std::strerror(errno);
}

} // namespace sys
