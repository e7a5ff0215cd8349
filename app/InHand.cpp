#include "app/InHand.h"

#include <algorithm>
#include <limits>

#include "app/Extended.h"
#include "app/Settings.h"
#include "toolkit/Registry.h"

namespace lv {

void TRecentWalls::Push(const std::string& Name) {
    if (!FItems.empty() && FItems.back() == Name) return;
    FItems.push_back(Name);
    if (FItems.size() > RecentLimit)
        FItems.erase(FItems.begin(), FItems.end() - static_cast<std::ptrdiff_t>(RecentLimit));
}

bool TRecentWalls::CanGoBack(const std::string& Current) const {
    // Current counts just when it is the last item: {A, B} with B compares 2 > 1, {B} with B
    // compares 1 > 1, and {B} with C compares 1 > 0.
    return FItems.size() > (!FItems.empty() && FItems.back() == Current ? 1u : 0u);
}

std::string TRecentWalls::Back(const std::string& Current) {
    // When Current was never pushed nothing is dropped, and the last item is itself the one before
    // it.
    if (!FItems.empty() && FItems.back() == Current) FItems.pop_back();
    return FItems.empty() ? std::string() : FItems.back();
}

void TRecentWalls::Assign(std::vector<std::string> Items) {
    FItems.clear();
    // Going through Push applies the limit and drops neighbouring repeats in a loaded list as
    // well.
    for (std::string& item : Items) Push(item);
}

void LoadNameList(sys::TRegKey& Root, const std::string& Name, std::size_t Limit,
                  std::vector<std::string>& List) {
    List.clear();
    TRegIniFile store(Root, StoreKey);
    int count;
    try {
        count = store.ReadInteger(ExtendedSection, Name + "Count", 0);
    } catch (const ERegistryException&) {
        // A count of the wrong kind cannot tell a stale entry from a live one: every entry is
        // kept rather than lost at the close.
        count = std::numeric_limits<int>::max();
    }
    // The newest Limit entries the section holds, however large the count claims to be.
    const std::vector<int> indices = StoredIndices(store, ExtendedSection, Name, count);
    for (auto i = indices.rbegin(); i != indices.rend() && List.size() < Limit; ++i) {
        std::string v = ReadExtendedString(store, Name + std::to_string(*i), "");
        if (!v.empty()) List.push_back(std::move(v));
    }
    std::reverse(List.begin(), List.end());
}

void SaveNameList(sys::TRegKey& Root, const std::string& Name,
                  const std::vector<std::string>& List) {
    TRegIniFile store(Root, StoreKey);
    for (std::size_t i = 0; i < List.size(); ++i)
        store.WriteString(ExtendedSection, Name + std::to_string(i), List[i]);
    // Values of a longer earlier list stay in the registry, but this count keeps them from being
    // read. Written last, it is not reached if a value's write throws.
    store.WriteInteger(ExtendedSection, Name + "Count", static_cast<int>(List.size()));
}

bool HasPicture(const std::string& LastWall) {
    return !LastWall.empty() && LastWall != UnknownWall;
}

std::string FileNamePart(const std::string& Path) {
    // UTF-8: no byte of a longer character is one of these.
    const std::size_t end = Path.find_last_of("\\/:");
    // A path that ends in a separator gives an empty name.
    return end == std::string::npos ? Path : Path.substr(end + 1);
}

std::string TrayTip(const std::string& LastWall) {
    // The tray cuts what does not fit, so the file name shows as far as it can.
    return HasPicture(LastWall) ? "Lorvandel\n" + FileNamePart(LastWall) : "Lorvandel";
}

} // namespace lv
