#include "app/Settings.h"

#include <algorithm>
#include <limits>

namespace lv {

namespace {

const std::string Window = "Window", File = "File", List = "List", Grobal = "Grobal";
// What a missing list entry reads as; never a list entry itself.
const std::string NoEntry = "(no empty)";

std::int16_t Low16(int v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::string ListName(int i) {
    return "List" + std::to_string(i);
}

// The index n of a value named "List" + n (n in decimal without leading zeros), compared
// without regard to case as the registry does.
bool ListIndex(const std::string& name, int& index) {
    if (name.size() < 5) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if ((name[i] | 0x20) != "list"[i]) return false;
    }
    const std::string digits = name.substr(4);
    if (digits.size() > 1 && digits[0] == '0') return false;
    long long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    index = static_cast<int>(v);
    return true;
}

void LoadList(TRegIniFile& store, TSettingsView& view, const TFileExists& fileExists) {
    const int count = store.ReadInteger(List, "ListCount", -1);
    if (count <= 0) return;
    // Visit only the entries the section really holds, in index order: a stored count far
    // beyond them must not turn into billions of reads of missing values.
    std::vector<int> indices;
    for (const std::string& name : store.ReadSection(List)) {
        int i;
        if (ListIndex(name, i) && i < count) indices.push_back(i);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int i : indices) {
        const std::string entry = store.ReadString(List, ListName(i), NoEntry);
        if (entry != NoEntry && fileExists(entry)) view.AddListEntry(entry);
    }
}

} // namespace

void LoadSettings(sys::TRegKey& Root, TSettingsView& View, const TFileExists& FileExists) {
    TRegIniFile store(Root, StoreKey);

    View.SetTop(store.ReadInteger(Window, "Top", View.GetTop()));
    View.SetLeft(store.ReadInteger(Window, "Left", View.GetLeft()));

    View.SetIsDir(store.ReadBool(File, "IsDir", View.GetIsDir()));
    View.SetDirName(store.ReadString(File, "DirName", View.GetDirName()));

    LoadList(store, View, FileExists);

    View.SetInterval(Low16(store.ReadInteger(Grobal, "Interval", View.GetInterval())));
    View.SetRRandom(store.ReadBool(Grobal, "RRandom", View.GetRRandom()));
    View.SetRRandom2(store.ReadBool(Grobal, "RRandom2", View.GetRRandom2()));
    View.SetRUp(store.ReadBool(Grobal, "RUp", View.GetRUp()));
    View.SetRDown(store.ReadBool(Grobal, "RDown", View.GetRDown()));
    View.SetLastWall(store.ReadString(Grobal, "LastWall", UnknownWall));
    View.SetMore256(store.ReadBool(Grobal, "More256", View.GetMore256()));
    View.SetForceSize(store.ReadBool(Grobal, "Sized", View.GetForceSize()));
    View.SetPaused(store.ReadBool(Grobal, "Action", View.GetPaused()));
    View.SetIconBoot(store.ReadBool(Grobal, "IconBoot", View.GetIconBoot()));
    View.SetFWidth(Low16(store.ReadInteger(Grobal, "FWidth", View.ScreenWidth())));
    View.SetFHeight(Low16(store.ReadInteger(Grobal, "FHeight", View.ScreenHeight())));
    const int page = store.ReadInteger(Grobal, "ActivePage", 1);
    if (page >= 1 && page <= 3) View.SetActivePage(page);

    View.SetFWidthMax(View.ScreenWidth());
    View.SetFHeightMax(View.ScreenHeight());
}

void SaveSettings(sys::TRegKey& Root, TSettingsView& View) {
    TRegIniFile store(Root, StoreKey);

    store.WriteInteger(Window, "Top", View.GetTop());
    store.WriteInteger(Window, "Left", View.GetLeft());

    store.WriteBool(File, "IsDir", View.GetIsDir());
    store.WriteString(File, "DirName", View.GetDirName());

    const std::vector<std::string> entries = View.GetListEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        store.WriteString(List, ListName(static_cast<int>(i)), entries[i]);
    store.WriteInteger(List, "ListCount", static_cast<int>(entries.size()));

    store.WriteInteger(Grobal, "Interval", View.GetInterval());
    store.WriteBool(Grobal, "RRandom", View.GetRRandom());
    store.WriteBool(Grobal, "RRandom2", View.GetRRandom2());
    store.WriteBool(Grobal, "RUp", View.GetRUp());
    store.WriteBool(Grobal, "RDown", View.GetRDown());
    store.WriteString(Grobal, "LastWall", View.GetLastWall());
    store.WriteBool(Grobal, "IconBoot", View.GetIconBoot());
    store.WriteBool(Grobal, "More256", View.GetMore256());
    store.WriteBool(Grobal, "Sized", View.GetForceSize());
    store.WriteBool(Grobal, "Action", View.GetPaused());
    store.WriteInteger(Grobal, "FWidth", View.GetFWidth());
    store.WriteInteger(Grobal, "FHeight", View.GetFHeight());
    store.WriteInteger(Grobal, "ActivePage", View.GetActivePage());
}

bool IsShown(TRegIniFile& Store, const std::string& Path) {
    return Store.ReadBool(HistorySection, Path, false);
}

void MarkShown(TRegIniFile& Store, const std::string& Path) {
    Store.WriteBool(HistorySection, Path, true);
}

void EraseHistory(TRegIniFile& Store) {
    Store.EraseSection(HistorySection);
}

void RRandomClick(sys::TRegKey& Root) {
    TRegIniFile store(Root, StoreKey);
    EraseHistory(store);
}

std::string ReadViewerPluginPath(sys::TRegKey& Root) {
    return ReadRegistryString(Root, ViewerKey, "Path");
}

} // namespace lv
