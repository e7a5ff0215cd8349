/*
 * Runs a masked file search over a directory stream. FindFirst splits the path into folder and
 * pattern, opens the folder and hands over to Next, which FindNext also uses to go on from where
 * the stream stands. Next reads entries until one passes both the name and the attribute test, and
 * only then fills the record. The stream and folder name live in a heap object behind FindHandle,
 * which FindClose frees.
 */
#include "sys/FindFile.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace sys {

namespace {

constexpr int SpecialAttrs = faHidden | faSysFile | faVolumeID | faDirectory;
constexpr int NoMoreFiles = ENOENT;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" any run of bytes, "?" one byte, letters without regard to ASCII case. Iterative, with one
// back-tracking point, so long patterns cannot blow up.
bool Matches(const std::string& Pattern, const std::string& Name) {
    // starP is the last "*" seen and starN the place in Name where its run ends. For "*ab" and
    // "aab", the first "a" matches but "b" fails on the second; the run then grows to one byte,
    // and "ab" matches the rest.
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < Name.size()) {
        if (p < Pattern.size() && Pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < Pattern.size() &&
                   (Pattern[p] == '?' || Lower(Pattern[p]) == Lower(Name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == '*') ++p;
    // The name is used up, so whatever is left of the pattern must have been stars only.
    return p == Pattern.size();
}

// As on Windows, "name.*" also finds "name" without any extension (so "*.*" finds everything).
bool MatchesMask(const std::string& Pattern, const std::string& Name) {
    if (Matches(Pattern, Name)) return true;
    return Pattern.size() >= 2 && Pattern.compare(Pattern.size() - 2, 2, ".*") == 0 &&
           Name.find('.') == std::string::npos &&
           Matches(Pattern.substr(0, Pattern.size() - 2), Name);
}

struct TDirSearch {
    DIR* Dir;
    std::string Folder; // with a trailing "/", or empty for the current folder
};

int Next(TSearchRec& F) {
    auto* s = static_cast<TDirSearch*>(F.FindHandle);
    while (dirent* e = readdir(s->Dir)) {
        const std::string name = e->d_name;
        if (!MatchesMask(F.Pattern, name)) continue;
        const std::string path = s->Folder + name;
        struct stat st;
        // lstat looks at the link itself, which is the only way to notice one; stat then
        // overwrites st, so that type, size and time below are those of the target.
        if (lstat(path.c_str(), &st) != 0) continue; // gone
        int attr = 0;
        if (S_ISLNK(st.st_mode)) {
            attr |= faReparsePoint;
            if (stat(path.c_str(), &st) != 0) continue; // a dangling link
        }
        if (S_ISDIR(st.st_mode)) attr |= faDirectory;
        if (name[0] == '.') attr |= faHidden;
        if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
        if (attr & F.ExcludeAttr) continue;
        F.Name = name;
        F.Attr = attr;
        F.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
        F.Time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        return 0;
    }
    return NoMoreFiles;
}

} // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
    FindClose(F);
    const std::string& path = Path;
    const size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    F.Pattern = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // The special attributes not asked for. With Attr 0x10 (faDirectory) this is 0x0E, so hidden
    // entries are skipped while folders and plain files pass; faReadOnly is never a reason to
    // skip.
    F.ExcludeAttr = ~Attr & SpecialAttrs;
    // Held by the unique_ptr until opendir has succeeded, so a failure frees it; after release,
    // FindClose must delete it.
    auto search = std::make_unique<TDirSearch>(TDirSearch{nullptr, folder});
    search->Dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!search->Dir) return errno ? errno : NoMoreFiles;
    F.FindHandle = search.release();
    int result = Next(F);
    if (result != 0) FindClose(F);
    return result;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle) return NoMoreFiles;
    return Next(F);
}

void FindClose(TSearchRec& F) {
    if (auto* s = static_cast<TDirSearch*>(F.FindHandle)) {
        closedir(s->Dir);
        delete s;
    }
    F.FindHandle = nullptr;
}

} // namespace sys
