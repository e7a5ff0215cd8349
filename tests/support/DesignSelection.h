/*
 * Makes one pick from scratch: Build gathers the candidates from a folder or a list through a
 * filter, and GetFileName takes one of them at random or by stepping from the last wallpaper.
 * Between calls the only state kept here is the shown history under lv::StoreKey, which the
 * no-repeat mode reads before a pick and extends after it.
 */
#pragma once
// The design's selection, step by step as it is written: candidates built afresh at every call,
// the history read value by value. The kept selection must pick as this does.
#include <optional>
#include <string>
#include <vector>

#include "app/Selection.h"
#include "app/Settings.h"
#include "sys/FindFile.h"

namespace designsel {

inline std::vector<std::string> FolderFiles(const std::string& Folder) {
    std::vector<std::string> files;
    sys::TSearchRec rec;
    if (sys::FindFirst(Folder + "*.*", 39, rec) != 0) return files;
    do files.push_back(Folder + rec.Name);
    while (sys::FindNext(rec) == 0);
    return files;
}

template <class Keep>
void Build(const lv::TSelectionInput& in, std::vector<std::string>& lst, Keep keep) {
    if (in.IsDir) {
        if (in.DirName.empty()) return;
        for (std::string& path : FolderFiles(lv::AppendBackslash(in.DirName)))
            if (keep(path)) lst.push_back(std::move(path));
    } else {
        for (const std::string& entry : in.ListEntries)
            if (keep(entry)) lst.push_back(entry);
    }
}

inline std::string GetFileName(sys::TRegKey& Root, const lv::TSelectionInput& in,
                               std::vector<std::string>& Lst, lv::TRandomSource& Random) {
    std::optional<TRegIniFile> store;
    if (in.RRandom2) store.emplace(Root, lv::StoreKey);
    Lst.clear();
    // Without RRandom2 the store is never opened, so the test for the mode must come first.
    Build(in, Lst, [&](const std::string& p) { return !in.RRandom2 || !lv::IsShown(*store, p); });
    if (Lst.empty()) {
        if (!in.RRandom2) return {};
        Build(in, Lst, [](const std::string&) { return true; });
        if (Lst.empty()) return {};
        // Everything has been shown, so a new round starts; with no candidates at all the history
        // stays untouched.
        lv::EraseHistory(*store);
    }
    std::string result;
    if (in.RRandom || in.RRandom2) {
        result = Lst[static_cast<std::size_t>(Random.Next(static_cast<int>(Lst.size())))];
    } else {
        const auto n = static_cast<std::ptrdiff_t>(Lst.size());
        std::ptrdiff_t found = -1;
        // The search runs to the end, so of duplicate entries the last one counts.
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (Lst[static_cast<std::size_t>(i)] == in.LastWall) found = i;
        // With three entries, down from index 2 gives 3 and wraps to 0; up from 0 gives -1 and
        // wraps to 2.
        std::ptrdiff_t pick = found < 0 ? (in.RUp ? n - 1 : 0) : (in.RUp ? found - 1 : found + 1);
        if (pick < 0) pick = n - 1;
        if (pick >= n) pick = 0;
        result = Lst[static_cast<std::size_t>(pick)];
    }
    if (in.RRandom2) lv::MarkShown(*store, result);
    return result;
}

} // namespace designsel
