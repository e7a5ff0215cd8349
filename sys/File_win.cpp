/*
 * Implements the file class on Win32 handles, turning UTF-8 names into wide ones before each call
 * that takes a name. Open closes any earlier file, and a handle is stored only on success, so zero
 * keeps meaning closed. Read and Write split large counts into chunks and add up what each call
 * moved. Failures leave their reason in the thread's last error, which LastErrorText turns into a
 * message.
 */
#include "sys/File.h"

#include <iterator>

#include <windows.h>

#include "sys/Text.h"

namespace sys {

namespace {
HANDLE H(std::uintptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}
} // namespace

bool TFile::Open(const std::string& name, Mode mode) {
    Close();
    const std::wstring wide = FileNameToWide(name);
    // A file opened for reading can be shared with other readers but not with writers; one being
    // created is shared with nobody until it is closed.
    HANDLE h = mode == Mode::Read
                   ? CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not zero and would make
    // IsOpen true if it were stored.
    if (h == INVALID_HANDLE_VALUE) return false;
    FHandle = reinterpret_cast<std::uintptr_t>(h);
    return true;
}

void TFile::Close() {
    if (FHandle) CloseHandle(H(FHandle));
    FHandle = 0;
}

std::int64_t TFile::Read(void* buffer, std::int64_t count) {
    auto* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        // ReadFile takes a 32-bit count, so at most 1 GiB is asked for at a time: a 2.5 GiB read
        // takes chunks of 1, 1 and 0.5 GiB.
        DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD got = 0;
        if (!ReadFile(H(FHandle), p + done, chunk, &got, nullptr)) return -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::int64_t TFile::Write(const void* buffer, std::int64_t count) {
    auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD put = 0;
        // An error after some progress returns the bytes written so far; -1 means that none were.
        if (!WriteFile(H(FHandle), p + done, chunk, &put, nullptr) || put == 0)
            return done ? done : -1;
        done += put;
    }
    return done;
}

std::int64_t TFile::Seek(std::int64_t offset, int origin) {
    static const DWORD method[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return -1;
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    if (!SetFilePointerEx(H(FHandle), to, &now, method[origin])) return -1;
    return now.QuadPart;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return MoveFileExW(FileNameToWide(from).c_str(), FileNameToWide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& name) {
    return DeleteFileW(FileNameToWide(name).c_str()) != 0;
}

std::string LastErrorText() {
    // Taken first, since later system calls may overwrite it.
    DWORD code = GetLastError();
    wchar_t buf[512];
    // System messages usually end in a line break, which is trimmed below; with no text left, code
    // 5 would give "error 5".
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, static_cast<DWORD>(std::size(buf)), nullptr);
    while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
    return n ? WideToUtf8(std::wstring_view(buf, n)) : "error " + std::to_string(code);
}

} // namespace sys
