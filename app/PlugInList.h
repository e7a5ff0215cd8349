#pragma once
// The lines of the page "プラグイン": each plug-in file found, its bits, its own name and
// patterns, and why it was not loaded, in the current language.
#include <string>
#include <vector>

#include "plugins/SusiePlugIn.h"

namespace lv {

// "file  32 bit  name  patterns  — why"; the file name without its folder. The record's texts
// are UTF-8 (the window converts the plug-in's own ANSI texts first).
std::string PlugInLine(const TPlugInFound& Found);

} // namespace lv
