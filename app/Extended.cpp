/*
 * Keeps the extended settings in the registry and works out where a picture lands in a target.
 * Each value is read through one template that turns a registry exception into the default, so a
 * load goes on past a value of the wrong kind. Loading and saving repeat the same value names, so
 * a name changed in one must change in the other. The placement code is integer arithmetic on its
 * arguments alone, and the skip log is a list in memory; neither touches the registry.
 */
#include "app/Extended.h"

#include <algorithm>
#include <cstdint>

#include "app/Language.h"
#include "app/Settings.h"
#include "toolkit/Registry.h"

namespace lv {

namespace {

// Read is called inside the try, so an ERegistryException gives Default, while an exception of
// another type passes on to the caller.
template <class T, class F> T OrDefault(const T& Default, F Read) {
    try {
        return Read();
    } catch (const ERegistryException&) {
        return Default; // only a value of the wrong kind raises on reading
    }
}

} // namespace

std::string ReadExtendedString(TRegIniFile& Store, const std::string& Ident,
                               const std::string& Default) {
    return OrDefault(Default, [&] { return Store.ReadString(ExtendedSection, Ident, Default); });
}

int ReadExtendedInteger(TRegIniFile& Store, const std::string& Ident, int Default) {
    return OrDefault(Default, [&] { return Store.ReadInteger(ExtendedSection, Ident, Default); });
}

bool ReadExtendedBool(TRegIniFile& Store, const std::string& Ident, bool Default) {
    return OrDefault(Default, [&] { return Store.ReadBool(ExtendedSection, Ident, Default); });
}

void LoadExtendedSettings(sys::TRegKey& Root, TExtendedSettings& s) {
    TRegIniFile store(Root, StoreKey);
    // Supplies the fallbacks below, so the default values are written down only in the struct's
    // member initialisers.
    const TExtendedSettings d;
    s.SystemDecoders = ReadExtendedBool(store, "SystemDecoders", d.SystemDecoders);
    s.ExifOrientation = ReadExtendedBool(store, "ExifOrientation", d.ExifOrientation);
    const int fit = ReadExtendedInteger(store, "FitMode", static_cast<int>(d.FitMode));
    // The range is checked before the cast, so a stored 3 or -1 never becomes a TFitMode that
    // FitPicture's switch has no case for.
    s.FitMode = fit >= 0 && fit <= 2 ? static_cast<TFitMode>(fit) : d.FitMode;
    s.SkipUnreadable = ReadExtendedBool(store, "SkipUnreadable", d.SkipUnreadable);
    const int page = ReadExtendedInteger(store, "Page4", d.Page4);
    // A stored 0 fails this test as well and comes back as 0 through the default.
    s.Page4 = page >= 1 && page <= 3 ? page : d.Page4;
    s.PerMonitor = ReadExtendedBool(store, "PerMonitor", d.PerMonitor);
    s.Language = NormalLanguageSetting(ReadExtendedString(store, "Language", d.Language));
    s.Subfolders = ReadExtendedBool(store, "Subfolders", d.Subfolders);
}

// With Page4 at 2, a DesignPage of 2 gives true and 3 gives false. The test against 0 keeps a
// DesignPage of 0 from matching the unset state.
bool OpensOnExtendedPage(const TExtendedSettings& Settings, int DesignPage) {
    return Settings.Page4 != 0 && Settings.Page4 == DesignPage;
}

TExtendedSettings LoadExtendedSettings(sys::TRegKey& Root) {
    TExtendedSettings s;
    LoadExtendedSettings(Root, s);
    return s;
}

void SaveExtendedSettings(sys::TRegKey& Root, const TExtendedSettings& Settings) {
    TRegIniFile store(Root, StoreKey);
    store.WriteBool(ExtendedSection, "SystemDecoders", Settings.SystemDecoders);
    store.WriteBool(ExtendedSection, "ExifOrientation", Settings.ExifOrientation);
    store.WriteInteger(ExtendedSection, "FitMode", static_cast<int>(Settings.FitMode));
    store.WriteBool(ExtendedSection, "SkipUnreadable", Settings.SkipUnreadable);
    store.WriteInteger(ExtendedSection, "Page4", Settings.Page4);
    store.WriteBool(ExtendedSection, "PerMonitor", Settings.PerMonitor);
    store.WriteString(ExtendedSection, "Language", NormalLanguageSetting(Settings.Language));
    store.WriteBool(ExtendedSection, "Subfolders", Settings.Subfolders);
}

namespace {

// a * b / c rounded to the nearest integer, for non-negative values that fit 31 bits.
int MulDivRound(int a, int b, int c) {
    const std::int64_t n = static_cast<std::int64_t>(a) * b;
    // Doubling both sides adds the half without fractions: 5 * 3 / 2 gives (30 + 2) / 4 = 8, which
    // is 7.5 rounded up.
    return static_cast<int>((2 * n + c) / (2 * static_cast<std::int64_t>(c)));
}

} // namespace

TFitPlacement FitPicture(int SrcW, int SrcH, int DstW, int DstH, TFitMode Mode) {
    TFitPlacement p;
    // The sizes become divisors in MulDivRound, so zero has to leave here.
    if (SrcW <= 0 || SrcH <= 0 || DstW <= 0 || DstH <= 0) return p;
    p.Source = {0, 0, SrcW, SrcH};
    p.Dest = {0, 0, DstW, DstH};
    // Which side limits the scale: compare DstW / SrcW with DstH / SrcH without division.
    const std::int64_t wideTarget = static_cast<std::int64_t>(DstW) * SrcH;
    const std::int64_t tallTarget = static_cast<std::int64_t>(DstH) * SrcW;
    switch (Mode) {
    // Both rectangles are already whole, as they also stay in the other modes when the two
    // products are equal.
    case TFitMode::Stretch:
        break;
    case TFitMode::Contain:
        if (wideTarget > tallTarget) { // the height limits: bands left and right
            // 400 x 300 in 1920 x 1080 compares 576000 with 432000 and gives w = 1440, Left = 240.
            // The lower bound matters for very thin pictures: 1 x 5000 in 100 x 100 rounds to 0
            // and is drawn 1 wide.
            const int w = std::clamp(MulDivRound(SrcW, DstH, SrcH), 1, DstW);
            p.Dest = {(DstW - w) / 2, 0, w, DstH};
        } else if (wideTarget < tallTarget) { // the width limits: bands above and below
            const int h = std::clamp(MulDivRound(SrcH, DstW, SrcW), 1, DstH);
            p.Dest = {0, (DstH - h) / 2, DstW, h};
        }
        break;
    case TFitMode::Cover:
        if (wideTarget > tallTarget) { // scaled to the width: the picture's top and bottom go
            // The target's height measured in picture pixels: 400 x 300 on 1920 x 1080 shows 225
            // rows, starting at (300 - 225) / 2 = 37.
            const int h = std::clamp(MulDivRound(DstH, SrcW, DstW), 1, SrcH);
            p.Source = {0, (SrcH - h) / 2, SrcW, h};
        } else if (wideTarget < tallTarget) { // scaled to the height: its sides go
            const int w = std::clamp(MulDivRound(DstW, SrcH, DstH), 1, SrcW);
            p.Source = {(SrcW - w) / 2, 0, w, SrcH};
        }
        break;
    }
    return p;
}

void TSkipLog::Add(const std::string& File, const std::string& Reason) {
    // The old entry goes first, so a file has one entry at most. Names are compared byte for byte,
    // so two spellings that differ in case are two files here.
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const auto& e) { return e.first == File; }),
                   FEntries.end());
    FEntries.emplace_back(File, Reason);
}

} // namespace lv
