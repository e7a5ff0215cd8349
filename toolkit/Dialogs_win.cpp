#include "toolkit/Dialogs.h"

#include <windows.h>

#include <commdlg.h>
#include <vector>

#include "sys/AnsiText.h"
#include "toolkit/Forms.h"
#include "toolkit/Text.h"

void ParseOpenFileNames(const char* Buffer, std::size_t Size, TStringList& Files) {
    Files.Clear();
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < Size && Buffer[pos] != '\0') {
        std::size_t end = pos;
        while (end < Size && Buffer[end] != '\0') ++end;
        parts.emplace_back(Buffer + pos, end - pos);
        pos = end + 1;
    }
    if (parts.empty()) return;
    if (parts.size() == 1) {
        Files.Add(parts[0]);
        return;
    }
    const std::string& dir = parts[0];
    std::string prefix = sys::EndsWithDelimiter(dir) ? dir : dir + "\\";
    for (size_t i = 1; i < parts.size(); ++i) Files.Add(prefix + parts[i]);
}

std::string OpenDialogFilter(const std::string& Filter) {
    // Split on the UTF-8 text, where '|' is never part of another character; in code page 932
    // the same byte can be the second half of one.
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = Filter.find('|', start);
        out += Utf8ToAnsi(Filter.substr(start, bar == std::string::npos ? bar : bar - start));
        out += '\0';
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    out += '\0';
    return out;
}

bool TOpenDialog::Execute() {
    std::vector<char> buffer(64 * 1024, '\0');
    FileName.copy(buffer.data(), std::min(FileName.size(), buffer.size() - 1));
    std::string filter = Filter.empty() ? std::string() : OpenDialogFilter(Filter);
    std::string title = Utf8ToAnsi(Title);

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    HWND active = GetActiveWindow();
    ofn.hwndOwner = active ? active : Application->Handle();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
    if (Options & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    if (Options & ofAllowMultiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameA(&ofn)) return false;
    FilterIndex = static_cast<int>(ofn.nFilterIndex);
    ParseOpenFileNames(buffer.data(), buffer.size(), FFiles);
    FileName = FFiles.Count() > 0 ? FFiles[0] : std::string();
    return true;
}
