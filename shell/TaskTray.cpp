/*
 * Keeps the process-wide list that ties tray components to decimal identifiers, and routes the
 * shell's callback messages through it. A message's WParam is looked up as text in that list, its
 * LParam becomes a mouse action, and the caller's function receives the component with the action.
 * One flag, held while that function runs, makes nested messages drop out.
 */
#include "shell/TaskTray.h"
#include "sys/AnsiText.h"

#include <climits>
#include <cstring>

namespace {

bool GInNotify = false;

// Strict decimal of a positive int; anything else is not an identifier.
bool ParseID(const std::string& S, long long& Out) {
    // Ten digits cover the largest int and cannot overflow v. Values from 2147483648 to 9999999999
    // still pass, so NewIconID checks the range itself.
    if (S.empty() || S.size() > 10) return false;
    long long v = 0;
    for (char c : S) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    Out = v;
    return true;
}

} // namespace

int TTrayIconList::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].first == S) return i;
    return -1;
}

int TTrayIconList::IndexOfObject(const TObject* Object) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].second == Object) return i;
    return -1;
}

TTrayIconList& TrayIcons() {
    static TTrayIconList List;
    return List;
}

bool InNotify() {
    return GInNotify;
}

int NewIconID(const TTrayIconList& List) {
    if (List.Count() == 0) return 1;
    long long last = 0;
    // Entries 1, 2, 7 give 8; entries 8, 7 also start at 8, find it taken and give 9. The wide
    // type lets last + 1 pass INT_MAX without overflow.
    long long id = ParseID(List.Strings(List.Count() - 1), last) ? last + 1 : 1;
    while (id <= INT_MAX && List.IndexOf(std::to_string(id)) >= 0) ++id;
    if (id > INT_MAX) {
        // There are far fewer components than identifiers, so a free one exists below.
        id = 1;
        while (List.IndexOf(std::to_string(id)) >= 0) ++id;
    }
    return static_cast<int>(id);
}

void CopyTrayTip(const std::string& Tip, char (&szTip)[TrayTipSize]) {
    // Zeroing the whole buffer supplies the ending zero byte, since the copy below brings none.
    std::memset(szTip, 0, sizeof szTip);
    const size_t limit = TrayTipSize - 1;
    size_t n = 0;
    while (n < Tip.size() && n < limit) {
        size_t step =
            sys::IsLeadByte(static_cast<unsigned char>(Tip[n])) && n + 1 < Tip.size() ? 2 : 1;
        // With n at 62, a double-byte character would end at 64, past the limit of 63, so the tip
        // stops at 62 bytes.
        if (n + step > limit) break;
        n += step;
    }
    std::memcpy(szTip, Tip.data(), n);
}

TTrayIconFields TrayIconFields(int IconID, const std::string& TipString) {
    TTrayIconFields f;
    f.uID = static_cast<std::uint32_t>(IconID);
    // An empty tip gives flags 3, any other 7.
    f.uFlags = NIF_MESSAGE_FLAG | NIF_ICON_FLAG | (TipString.empty() ? 0 : NIF_TIP_FLAG);
    CopyTrayTip(TipString, f.szTip);
    return f;
}

TTrayMouseAction TrayMouseAction(std::uintptr_t LParam) {
    constexpr int mbLeft = 0, mbRight = 1, mbMiddle = 2;
    constexpr unsigned ssLeft = 8, ssRight = 16, ssMiddle = 32;
    using K = TTrayMouseKind;
    switch (LParam) {
    case 0x0200:
        return {K::Move, 0, 0};
    case 0x0201:
        return {K::Down, mbLeft, ssLeft};
    case 0x0202:
        return {K::Up, mbLeft, ssLeft};
    case 0x0203:
        return {K::DblClick, mbLeft, 0};
    case 0x0204:
        return {K::Down, mbRight, ssRight};
    case 0x0205:
        return {K::Up, mbRight, ssRight};
    case 0x0206:
        return {K::DblClick, mbRight, 0};
    case 0x0207:
        return {K::Down, mbMiddle, ssMiddle};
    case 0x0208:
        return {K::Up, mbMiddle, ssMiddle};
    default:
        return {};
    }
}

bool DispatchTrayNotify(std::uintptr_t WParam, std::uintptr_t LParam, const TTrayDispatch& Call) {
    const TTrayIconList& list = TrayIcons();
    // The identifier travels as an unsigned word; compare its decimal text as the entries hold it.
    int index = list.IndexOf(std::to_string(static_cast<std::uint32_t>(WParam)));
    // Where WParam has 64 bits, 0x100000001 would be cut to 1 above and reach icon 1, so wider
    // values match nothing.
    if (WParam > 0xFFFFFFFFu) index = -1;
    if (index < 0 || GInNotify) return false;
    TTrayMouseAction action = TrayMouseAction(LParam);
    if (action.Kind == TTrayMouseKind::None) return false;
    struct Guard {
        Guard() { GInNotify = true; }
        ~Guard() { GInNotify = false; }
    } guard;
    Call(list.Objects(index), action);
    return true;
}
