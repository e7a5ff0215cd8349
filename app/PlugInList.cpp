/*
 * Builds one display line for a plug-in record: the reason becomes a text key, looked up in the
 * current language on each call, so nothing is cached.
 */
#include "app/PlugInList.h"

#include "app/Language.h"

namespace lv {

namespace {

const char* ReasonKey(TPlugInReason Reason) {
    switch (Reason) {
    case TPlugInReason::Loaded:
        return "PlugIn.Loaded";
    case TPlugInReason::NotLibrary:
        return "PlugIn.NotLibrary";
    case TPlugInReason::NoPluginInfo:
        return "PlugIn.NoPluginInfo";
    case TPlugInReason::BadVersion:
        return "PlugIn.BadVersion";
    case TPlugInReason::Skipped:
        return "PlugIn.Skipped";
    case TPlugInReason::OtherBits:
        return "PlugIn.OtherBits";
    case TPlugInReason::NoHelper:
        return "PlugIn.NoHelper";
    case TPlugInReason::HelperFailed:
        return "PlugIn.HelperFailed";
    case TPlugInReason::AlreadyLoaded:
        return "PlugIn.AlreadyLoaded";
    }
    // Reached only by a value that no case names.
    return "PlugIn.NotLibrary";
}

} // namespace

std::string PlugInLine(const TPlugInFound& F) {
    // The last of any separator counts, so "C:\a\b.spi" and "C:b.spi" both give "b.spi".
    const std::size_t slash = F.FileName.find_last_of("\\/:");
    std::string line = slash == std::string::npos ? F.FileName : F.FileName.substr(slash + 1);
    // Zero bits leaves the part out; no space is put between number and word.
    if (F.Bits) line += "  " + std::to_string(F.Bits) + Text("PlugIn.Bits");
    if (!F.Name.empty()) line += "  " + F.Name;
    std::string patterns;
    // Patterns "*.a" and "*.b" become "*.a;*.b".
    for (const std::string& p : F.Patterns) patterns += (patterns.empty() ? "" : ";") + p;
    if (!patterns.empty()) line += "  " + patterns;
    line += "  — " + Text(ReasonKey(F.Reason));
    return line;
}

} // namespace lv
