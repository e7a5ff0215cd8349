/*
 * Converts text between UTF-8, the ANSI code page and UTF-16 through two helpers, ToWide and
 * FromWide, which measure first and then convert. The narrow-to-narrow conversions go through
 * UTF-16. FileNameToWide adds the long-path form on top.
 */
#include "sys/Text.h"

#include <windows.h>

namespace sys {

namespace {

std::wstring ToWide(UINT CodePage, DWORD Flags, std::string_view S, bool& Ok) {
    Ok = true;
    // The system call fails on a length of zero, so empty text is answered here as a success.
    if (S.empty()) return {};
    // An explicit length means no terminating zero is counted or written.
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
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CodePage, 0, S.data(), static_cast<int>(S.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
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
    // The strict flag makes invalid UTF-8 fail instead of turning into replacement characters, and
    // that failure selects the ANSI reading.
    std::wstring w = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, S, ok);
    return ok ? w : AnsiToWide(S);
}

std::wstring FileNameToWide(std::string_view Name) {
    std::wstring w = Utf8ToWide(Name);
    // Searching backwards from position 0 tests for the prefix, so a name already in that form is
    // not prefixed twice.
    if (w.size() < MAX_PATH || w.rfind(L"\\\\?\\", 0) == 0) return w;
    // The "\\?\" form is taken literally: make the path full and canonical first.
    const DWORD need = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (need == 0) return w;
    std::wstring full(need, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), need, full.data(), nullptr);
    // need counts the terminating zero and got does not, so got >= need means the path outgrew the
    // buffer between the calls.
    if (got == 0 || got >= need) return w;
    full.resize(got);
    if (full.size() > 2 && IsSeparator(full[0]) && IsSeparator(full[1]))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() > 2 && full[1] == L':' && IsSeparator(full[2])) return L"\\\\?\\" + full;
    return w;
}

} // namespace sys
