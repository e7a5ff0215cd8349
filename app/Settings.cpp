/*
 * Carries the program's settings between the registry and the main window's view. The load passes
 * its value reads through a small reader that puts a default in place of a value of the wrong kind
 * and holds the first such error until the view is filled; the save writes straight to the store.
 * Both directions must use the same section and value names, for nothing else ties them together.
 * The list is stored as numbered values beside a count, and that count decides which of them are
 * read back. The no-repeat history has a section of its own, with one value per path.
 */
#include "app/Settings.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace lv {

namespace {

// These spellings are the names in the registry, Grobal included: a changed one would no longer
// find the values already saved.
const std::string Window = "Window", File = "File", List = "List", Grobal = "Grobal";
// What a missing list entry reads as; never a list entry itself.
const std::string NoEntry = "(no empty)";

// Keeps the low 16 bits, so a stored number out of range wraps and is not cut to the limit: 70000
// gives 4464, 40000 gives -25536.
std::int16_t Low16(int v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::string ListName(int i) {
    return "List" + std::to_string(i);
}

// The index n of a value named Prefix + n (n in decimal without leading zeros), compared
// without regard to case as the registry does.
bool CountedIndex(const std::string& Name, const std::string& Prefix, int& Index) {
    // A name no longer than the prefix has no digits to read. With the prefix List, List0 gives 0
    // and List12 gives 12, while List, List012 and ListCount are refused.
    if (Name.size() <= Prefix.size()) return false;
    for (std::size_t i = 0; i < Prefix.size(); ++i) {
        if ((Name[i] | 0x20) != (Prefix[i] | 0x20)) return false;
    }
    const std::string digits = Name.substr(Prefix.size());
    if (digits.size() > 1 && digits[0] == '0') return false;
    long long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        // Before this step v is at most 2147483647, so ten times that plus nine still fits a long
        // long; the check below ends a longer number before it can overflow.
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    Index = static_cast<int>(v);
    return true;
}

// The store while loading: a value of the wrong kind reads as its default and the load goes on,
// so that the next save keeps everything else the user had; the first such error is raised
// once the load is complete.
class TLoadReader {
public:
    explicit TLoadReader(TRegIniFile& Store) : FStore(Store) {}

    std::string String(const std::string& Section, const std::string& Ident,
                       const std::string& Default) {
        return Read(Default, [&] { return FStore.ReadString(Section, Ident, Default); });
    }
    int Integer(const std::string& Section, const std::string& Ident, int Default) {
        return Read(Default, [&] { return FStore.ReadInteger(Section, Ident, Default); });
    }
    bool Bool(const std::string& Section, const std::string& Ident, bool Default) {
        return Read(Default, [&] { return FStore.ReadBool(Section, Ident, Default); });
    }
    std::vector<int> Indices(const std::string& Section, const std::string& Prefix, int Count) {
        return StoredIndices(FStore, Section, Prefix, Count);
    }
    void RaiseFirstError() {
        if (FFirstError) std::rethrow_exception(FFirstError);
    }

private:
    // The read is passed in as a callable so that it runs inside this try. Only registry errors
    // become the default; other exceptions leave the load at once. The stored exception_ptr keeps
    // the first error alive after the catch block ends, and later errors are dropped.
    template <class T, class F> T Read(const T& Default, F read) {
        try {
            return read();
        } catch (const ERegistryException&) {
            if (!FFirstError) FFirstError = std::current_exception();
            return Default;
        }
    }
    TRegIniFile& FStore;
    std::exception_ptr FFirstError;
};

void LoadList(TLoadReader& store, TSettingsView& view, const TFileExists& fileExists) {
    // A missing count and one of the wrong kind both come back as -1, which reads as no list.
    const int count = store.Integer(List, "ListCount", -1);
    if (count <= 0) return;
    for (int i : store.Indices(List, "List", count)) {
        const std::string entry = store.String(List, ListName(i), NoEntry);
        // Gaps in the numbering do no harm: if the file of List1 is gone, List0 and List2 are
        // added in that order, and the next save numbers them 0 and 1.
        if (entry != NoEntry && fileExists(entry)) view.AddListEntry(entry);
    }
}

} // namespace

std::vector<int> StoredIndices(TRegIniFile& Store, const std::string& Section,
                               const std::string& Prefix, int Count) {
    // Only the entries the section really holds: a stored count far beyond them must not turn
    // into billions of reads of missing values.
    std::vector<int> indices;
    for (const std::string& name : Store.ReadSection(Section)) {
        int i;
        // i is set only when CountedIndex succeeds, so the comparison with Count must stay second.
        if (CountedIndex(name, Prefix, i) && i < Count) indices.push_back(i);
    }
    // Names may come in text order, with List10 before List2; sorting by number restores the
    // list's order and puts equal indices side by side, as unique needs.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

void LoadSettings(sys::TRegKey& Root, TSettingsView& View, const TFileExists& FileExists) {
    TRegIniFile file(Root, StoreKey);
    TLoadReader store(file);

    // The view's present value is the default here and for most settings below, so a missing value
    // leaves the control as it is.
    View.SetTop(store.Integer(Window, "Top", View.GetTop()));
    View.SetLeft(store.Integer(Window, "Left", View.GetLeft()));

    View.SetIsDir(store.Bool(File, "IsDir", View.GetIsDir()));
    View.SetDirName(store.String(File, "DirName", View.GetDirName()));

    LoadList(store, View, FileExists);

    View.SetInterval(Low16(store.Integer(Grobal, "Interval", View.GetInterval())));
    // Selecting one mode turns the others off, and each default is taken from the view just before
    // its own set. Once a stored RRandom has been selected, a missing RRandom2 therefore reads as
    // false.
    View.SetRRandom(store.Bool(Grobal, "RRandom", View.GetRRandom()));
    View.SetRRandom2(store.Bool(Grobal, "RRandom2", View.GetRRandom2()));
    View.SetRUp(store.Bool(Grobal, "RUp", View.GetRUp()));
    View.SetRDown(store.Bool(Grobal, "RDown", View.GetRDown()));
    View.SetLastWall(store.String(Grobal, "LastWall", UnknownWall));
    View.SetMore256(store.Bool(Grobal, "More256", View.GetMore256()));
    View.SetForceSize(store.Bool(Grobal, "Sized", View.GetForceSize()));
    View.SetPaused(store.Bool(Grobal, "Action", View.GetPaused()));
    View.SetIconBoot(store.Bool(Grobal, "IconBoot", View.GetIconBoot()));
    View.SetFWidth(Low16(store.Integer(Grobal, "FWidth", View.ScreenWidth())));
    View.SetFHeight(Low16(store.Integer(Grobal, "FHeight", View.ScreenHeight())));
    // A missing page gives 1, but a stored number outside 1 to 3 leaves the view's page alone.
    const int page = store.Integer(Grobal, "ActivePage", 1);
    if (page >= 1 && page <= 3) View.SetActivePage(page);

    // The range holds every monitor's size, not only the primary one's: the size of a larger
    // monitor would be cut to the primary's.
    View.SetFWidthMax(std::max(View.ScreenWidth(), View.WidestMonitor()));
    View.SetFHeightMax(std::max(View.ScreenHeight(), View.TallestMonitor()));
    // Must stay last: it may throw, and by now every setter has had its turn.
    store.RaiseFirstError();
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
    // Entries left from a longer list are not deleted; the count shuts them out. After a list of
    // five shrinks to three, List3 and List4 remain, but StoredIndices takes only indices below 3.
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

// The path itself is the value's name, and a path without a value counts as not shown.
bool IsShown(TRegIniFile& Store, const std::string& Path) {
    return Store.ReadBool(HistorySection, Path, false);
}

void MarkShown(TRegIniFile& Store, const std::string& Path) {
    Store.WriteBool(HistorySection, Path, true);
}

// With the whole section gone, IsShown falls back to false for each path.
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
