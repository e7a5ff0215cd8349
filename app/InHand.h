#pragma once
// The picture in hand: the wallpapers shown lately (to go back through them), the pictures the
// user never wants again, and the tray tip that names the current one. Kept in the section
// "Extended" as counted lists of strings ("RecentCount", "Recent0", ...; "ExcludedCount",
// "Excluded0", ...).
#include <cstddef>
#include <string>
#include <vector>

#include "sys/Registry.h"

namespace lv {

// How many wallpapers "前の壁紙に戻す" can go back through.
inline constexpr std::size_t RecentLimit = 50;
// How many pictures "この画像を今後使わない" keeps out; the newest are kept.
inline constexpr std::size_t ExcludedLimit = 10000;

// The wallpapers of this and earlier runs, oldest first; the last is the one shown now.
class TRecentWalls {
public:
    // A wallpaper now shown; the same one again adds nothing. The oldest go past the limit.
    void Push(const std::string& Name);
    // Whether a wallpaper before Current is left.
    bool CanGoBack(const std::string& Current) const;
    // Drops Current and returns the wallpaper before it (now the last), or empty when none.
    std::string Back(const std::string& Current);
    const std::vector<std::string>& Items() const { return FItems; }
    void Assign(std::vector<std::string> Items);

private:
    std::vector<std::string> FItems;
};

// Reads the counted list Name ("Name" + "Count", "Name" + i) of the section "Extended" as the
// design's list is read: only the values the section holds below the count, at most Limit of
// them, the newest kept. Missing and empty values and values of the wrong kind are dropped; a
// count of the wrong kind takes every entry. Nothing raises for a value's kind.
void LoadNameList(sys::TRegKey& Root, const std::string& Name, std::size_t Limit,
                  std::vector<std::string>& List);
void SaveNameList(sys::TRegKey& Root, const std::string& Name,
                  const std::vector<std::string>& List);

// Whether FLastWall names a picture (none before the first change).
bool HasPicture(const std::string& LastWall);
// The name after the last folder separator or drive colon (a Shift-JIS trail byte is none).
std::string FileNamePart(const std::string& Path);
// The tray tip: the design's text, and the current picture's file name on a second line.
std::string TrayTip(const std::string& LastWall);

} // namespace lv
