// The page "プラグイン": the plug-ins found at the start, and why each one not loaded is not.
#include "app/Main.h"
#include "app/PlugInList.h"
#include "toolkit/Text.h"

void TLVMAIN::ShowPlugIns() {
    if (!SusiePlugIn) return;
    std::vector<std::string> lines;
    for (TPlugInFound f : SusiePlugIn->Found()) {
        // The plug-ins' own texts are in the system's ANSI code page.
        f.Name = AnsiToUtf8(f.Name);
        for (std::string& p : f.Patterns) p = AnsiToUtf8(p);
        lines.push_back(lv::PlugInLine(f));
    }
    PlugInList->Items().Clear();
    for (const std::string& line : lines) PlugInList->Items().Add(line);
}
