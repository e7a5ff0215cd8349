/*
 * Converts text between UTF-8, the system's ANSI code page and UTF-16 with the Windows API, going
 * through UTF-16 between the two byte encodings.
 */
#include "toolkit/Text.h"

#include <windows.h>

namespace {

std::wstring ToWide(UINT CodePage, DWORD Flags, std::string_view S, bool& Ok) {
    Ok = true;
    // The API fails on a zero length, so empty text returns here with Ok still true.
    if (S.empty()) return {};
    // The first call only counts: the bytes C3 A9 in UTF-8 give n = 1, with no terminator
    // included.
    int n = MultiByteToWideChar(CodePage, Flags, S.data(), static_cast<int>(S.size()), nullptr, 0);
    if (n <= 0) {
        Ok = false;
        return {};
    }
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CodePage, Flags, S.data(), static_cast<int>(S.size()), out.data(), n);
    return out;
}

std::string FromWide(UINT CodePage, std::wstring_view S) {
    if (S.empty()) return {};
    int n = WideCharToMultiByte(CodePage, 0, S.data(), static_cast<int>(S.size()), nullptr, 0,
                                nullptr, nullptr);
    // Callers can't tell this failure from empty input.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CodePage, 0, S.data(), static_cast<int>(S.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

} // namespace

std::wstring Utf8ToWide(std::string_view S) {
    bool ok;
    return ToWide(CP_UTF8, 0, S, ok);
}

std::string WideToUtf8(std::wstring_view S) {
    return FromWide(CP_UTF8, S);
}

std::wstring AnsiToWide(std::string_view S) {
    bool ok;
    return ToWide(CP_ACP, 0, S, ok);
}

std::string WideToAnsi(std::wstring_view S) {
    return FromWide(CP_ACP, S);
}

std::string Utf8ToAnsi(std::string_view S) {
    return WideToAnsi(Utf8ToWide(S));
}

std::string AnsiToUtf8(std::string_view S) {
    return WideToUtf8(AnsiToWide(S));
}

std::wstring MessageToWide(std::string_view S) {
    bool ok;
    std::wstring w = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, S, ok);
    // A lone byte E9 is invalid UTF-8, so the whole text is then read as ANSI.
    return ok ? w : AnsiToWide(S);
}
