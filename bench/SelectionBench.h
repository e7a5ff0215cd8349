#pragma once
// The selection benchmarks' library: a folder of N empty files (with subfolders: 100 files in
// each of N / 100 folders one level down), and one change's selection as SetWall makes it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app/Selection.h"
#include "tests/support/FolderStamp.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace selbench {

namespace fs = std::filesystem;

using folderstamp::SetFolderBack;

// Makes (once) and returns the library folder, ending in the separator.
inline std::string Library(const fs::path& Root, int N, bool Subfolders) {
    const fs::path dir = Root / ((Subfolders ? "tree-" : "flat-") + std::to_string(N));
    const fs::path done = Root / ((Subfolders ? "tree-" : "flat-") + std::to_string(N) + ".done");
    if (!fs::exists(done)) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < N; ++i) {
            fs::path folder = dir;
            if (Subfolders) {
                folder /= "folder" + std::to_string(i / 100);
                if (i % 100 == 0) fs::create_directories(folder);
            }
            std::FILE* f = std::fopen(
                (folder / ("picture" + std::to_string(i) + ".bmp")).string().c_str(), "wb");
            if (f) std::fclose(f);
        }
        std::FILE* f = std::fopen(done.string().c_str(), "wb");
        if (f) std::fclose(f);
    }
    SetFolderBack(dir);
    if (Subfolders)
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_directory()) SetFolderBack(e.path());
    return lv::AppendBackslash(dir.string());
}

// One change's choice as SetWall makes it: up to ten selections until the name differs.
inline std::string Change(lv::TSelector& Selector, sys::TRegKey& Root, lv::TSelectionInput& In,
                          lv::TRandomSource& Random) {
    std::string forced, name = In.LastWall;
    for (int tries = 10; name == In.LastWall && tries > 0; --tries)
        name = Selector.GetFileName(Root, In, forced, Random);
    In.LastWall = name;
    return name;
}

inline lv::TSelectionInput Input(const std::string& Folder, bool NoRepeat, bool Subfolders) {
    lv::TSelectionInput in;
    in.IsDir = true;
    in.DirName = Folder;
    in.RRandom = !NoRepeat;
    in.RRandom2 = NoRepeat;
    in.Subfolders = Subfolders;
    in.LastWall = "*unknown*";
    return in;
}

} // namespace selbench
