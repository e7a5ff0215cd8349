#pragma once
// Files by name: UTF-8 on Windows (any Unicode name, any length), bytes on POSIX.
#include <cstdint>
#include <string>

namespace sys {

class TFile {
public:
    enum class Mode { Read, Create };
    TFile() = default;
    ~TFile();
    TFile(TFile&& other) noexcept;
    TFile& operator=(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // False on failure; `LastErrorText` tells why.
    bool Open(const std::string& name, Mode mode);
    void Close();
    bool IsOpen() const { return FHandle != 0; }
    // Bytes transferred; -1 on error.
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    // origin 0 begin, 1 current, 2 end; returns the new position or -1.
    std::int64_t Seek(std::int64_t offset, int origin);

private:
    std::uintptr_t FHandle = 0;
};

// Puts `from` in place of `to` in one step, replacing an existing `to`.
bool ReplaceFileWith(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& name);
// Text of the last system error of this thread, UTF-8.
std::string LastErrorText();

} // namespace sys
