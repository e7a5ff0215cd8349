#pragma once
// What the window tests share: the program's registry keys of the test's own wine prefix, the
// error box's messages and a message pump.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/SystemServices.h"
#include "sys/File.h"
#include "sys/Text.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Forms.h"

namespace wt {

// The system's window enumerations with any callable (false stops): the system calls back with
// its own calling convention, which a lambda's function pointer does not have on 32 bits.
using TWindowVisit = std::function<bool(HWND)>;
inline BOOL CALLBACK VisitWindow(HWND W, LPARAM P) {
    return (*reinterpret_cast<TWindowVisit*>(P))(W) ? TRUE : FALSE;
}
inline void ForEachChild(HWND Parent, TWindowVisit Visit) {
    EnumChildWindows(Parent, VisitWindow, reinterpret_cast<LPARAM>(&Visit));
}
inline void ForEachThreadWindow(DWORD Thread, TWindowVisit Visit) {
    EnumThreadWindows(Thread, VisitWindow, reinterpret_cast<LPARAM>(&Visit));
}
inline void ForEachTopWindow(TWindowVisit Visit) {
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&Visit));
}

inline const char* const StoreKey = "SOFTWARE\\Varnholt\\Lorvandel";
inline const char* const ViewerKey = "SOFTWARE\\Halvardo\\Susie\\Plug-in";

inline void DeleteKey(const std::string& Path) {
    RegDeleteTreeW(HKEY_CURRENT_USER, sys::Utf8ToWide(Path).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, sys::Utf8ToWide(Path).c_str());
}

inline bool KeyExists(const std::string& Path) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sys::Utf8ToWide(Path).c_str(), 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

inline void SetString(const std::string& Path, const std::string& Name, const std::string& Value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, sys::Utf8ToWide(Path).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = sys::Utf8ToWide(Value);
    RegSetValueExW(k, sys::Utf8ToWide(Name).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

// A value of the store: Section is a subkey of the store's key.
inline void SetValue(const std::string& Section, const std::string& Name,
                     const std::string& Value) {
    SetString(std::string(StoreKey) + "\\" + Section, Name, Value);
}

// The stored text, or "(missing)"; a value that is not a string reads as "(type n)".
inline std::string GetValue(const std::string& Section, const std::string& Name) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER,
                      sys::Utf8ToWide(std::string(StoreKey) + "\\" + Section).c_str(), 0, KEY_READ,
                      &k) != ERROR_SUCCESS)
        return "(missing)";
    wchar_t buf[1024] = {};
    DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
    LONG r = RegQueryValueExW(k, sys::Utf8ToWide(Name).c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return "(missing)";
    if (type != REG_SZ) return "(type " + std::to_string(type) + ")";
    return sys::WideToUtf8(buf);
}

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

// The error box reports to Errors() instead of blocking the test with a modal box.
inline void HookErrorBox() {
    Application->Initialize();
    Application->ErrorBoxHook = [](const std::string& m) { Errors().push_back(m); };
}

// The size of Text in a control's font, measured apart from the toolkit.
inline SIZE TextExtent(HWND W, const std::wstring& Text) {
    HDC dc = GetDC(W);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(W, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(W, dc);
    return size;
}

// The size of a control's own text in its font.
inline SIZE TextExtent(HWND W) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(W)), L'\0');
    GetWindowTextW(W, text.data(), static_cast<int>(text.size()) + 1);
    return TextExtent(W, text);
}

// Each window test starts alike: errors go to Errors(), which is empty, and the registry holds
// neither the program's settings nor the outside viewer's folder.
inline void StartClean() {
    HookErrorBox();
    Errors().clear();
    DeleteKey(StoreKey);
    DeleteKey(ViewerKey);
}

// Runs pending messages for a while, as the program's loop does: with its idle work. Only for
// the test's own top level; a stand-in for a modal loop calls ProcessMessages alone.
inline void Pump(DWORD Ms) {
    DWORD end = GetTickCount() + Ms;
    do {
        Application->ProcessMessages();
        Application->Idle();
        Sleep(5);
    } while (GetTickCount() < end);
}

// The window as the screen shows it, written to a bitmap file (a Windows path).
inline void SaveWindowShot(HWND Window, const std::string& File) {
    RECT r;
    GetWindowRect(Window, &r);
    TBitmap shot;
    shot.SetSize(r.right - r.left, r.bottom - r.top);
    HDC screen = GetDC(nullptr);
    BitBlt(shot.Canvas()->GetHandle(), 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left,
           r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    shot.SaveToFile(File);
}

// The test program's own folder, with a trailing "\".
// The text of tab Index of a tab control, as the control holds it.
inline std::wstring TabText(HWND Tabs, int Index) {
    wchar_t buf[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 64;
    SendMessageW(Tabs, TCM_GETITEMW, Index, reinterpret_cast<LPARAM>(&item));
    return buf;
}

// Starts the program at Exe (a build path, made a Windows one here) with Args; false, with the
// system's error left for GetLastError, when it cannot be started.
inline bool StartProgram(std::string Exe, const std::string& Args, PROCESS_INFORMATION& Info) {
    if (!Exe.empty() && Exe[0] == '/') Exe = "Z:" + Exe;
    for (char& c : Exe)
        if (c == '/') c = '\\';
    std::wstring line = sys::Utf8ToWide("\"" + Exe + "\" " + Args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    Info = {};
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &Info) != FALSE;
}

// The texts of a window's children, one after another.
inline std::wstring ChildTexts(HWND W) {
    std::wstring all;
    ForEachChild(W, [&](HWND C) {
        wchar_t text[512] = {};
        GetWindowTextW(C, text, 512);
        all += text;
        return true;
    });
    return all;
}

// The program at Exe started with Args (as StartProgram) while our own windows keep answering;
// its exit code, 998 when it was ended after 20 s, 1000 and more when it could not start.
inline DWORD RunProgram(const std::string& Exe, const std::string& Args) {
    PROCESS_INFORMATION pi{};
    if (!StartProgram(Exe, Args, pi)) return DWORD(1000 + GetLastError());
    // Our window must answer while the other process waits on it.
    const DWORD end = GetTickCount() + 20000;
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT && GetTickCount() < end) Pump(20);
    DWORD code = 999;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(pi.hProcess, 998);
    else
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Pump(100);
    return code;
}

inline std::string ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string s = sys::WideToUtf8(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// A file under the test program's folder "files", made with these bytes; its full path.
inline std::string MakeFile(const std::string& Name, const std::string& Bytes = "x") {
    std::string folder = ProgramFolder() + "files";
    CreateDirectoryW(sys::FileNameToWide(folder).c_str(), nullptr);
    std::string path = folder + "\\" + Name;
    sys::TFile f;
    if (f.Open(path, sys::TFile::Mode::Create))
        f.Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    return path;
}

// A 1 x 1 bitmap file of 24 bits per pixel.
inline std::string TinyBitmap() {
    const unsigned char b[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0,   0, 1, 0,
                               0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0,   0, 0, 0,
                               0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0, 255, 0};
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// The system's own services, but for the wallpaper and the shell, which the tests record.
struct TShellRecorder : lv::TSystemServices {
    std::vector<std::string> Walls, Opened, Shown;
    std::string WindowsDirectory() override { return lv::SystemServices().WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& File) override {
        Walls.push_back(File);
        return true;
    }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override {
        return lv::SystemServices().CurrentUserKey();
    }
    bool OpenFile(const std::string& File) override {
        Opened.push_back(File);
        return true;
    }
    bool ShowInFolder(const std::string& File) override {
        Shown.push_back(File);
        return true;
    }
};

} // namespace wt
