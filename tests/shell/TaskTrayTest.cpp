// The tray icons' shared bookkeeping: identifiers, the shell record's tip and flags, and the
// routing of the shell's mouse messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/TaskTray.h"

namespace {

// Stands in for live components: registers like their constructor, unregisters on destruction.
struct Tray : TObject {
    explicit Tray(int id = 0) : ID(id ? id : NewIconID(TrayIcons())) {
        TrayIcons().Add(std::to_string(ID), this);
    }
    ~Tray() override {
        int i = TrayIcons().IndexOfObject(this);
        if (i >= 0) TrayIcons().Delete(i);
    }
    int ID;
};

TEST(TrayIconIDs, FollowTheEntryThatStandsLast) {
    ASSERT_EQ(TrayIcons().Count(), 0);
    auto a = std::make_unique<Tray>();
    auto b = std::make_unique<Tray>();
    auto c = std::make_unique<Tray>();
    EXPECT_EQ(a->ID, 1);
    EXPECT_EQ(b->ID, 2);
    EXPECT_EQ(c->ID, 3);

    c.reset(); // the last one goes: its identifier is given again
    c = std::make_unique<Tray>();
    EXPECT_EQ(c->ID, 3);

    b.reset(); // a middle one goes: one more than the entry that stands last
    EXPECT_EQ(Tray().ID, 4);
}

TEST(TrayIconIDs, NeverRepeatALiveIdentifier) {
    // Entries 1, 2 with the first renamed to 3: plain "last plus one" would give 3 twice.
    Tray a, b;
    TrayIcons().SetString(TrayIcons().IndexOfObject(&a), "3");
    a.ID = 3;
    Tray c;
    EXPECT_EQ(c.ID, 4);

    // The last entry at the largest integer: the lowest free identifier follows.
    Tray top(2147483647);
    Tray d;
    EXPECT_EQ(d.ID, 1);
}

TEST(TrayIconIDs, LookupReturnsTheFirstEqualEntry) {
    Tray a(5), b(5);
    EXPECT_EQ(TrayIcons().IndexOf("5"), TrayIcons().IndexOfObject(&a));
    EXPECT_EQ(TrayIcons().IndexOf("05"), -1);
}

std::string Tip(const std::string& s) {
    char buf[TrayTipSize];
    std::memset(buf, 'X', sizeof buf);
    CopyTrayTip(s, buf);
    EXPECT_EQ(buf[TrayTipSize - 1], '\0');
    return std::string(buf);
}

TEST(TrayIconFields, FlagsAndIdentifier) {
    TTrayIconFields f = TrayIconFields(7, "");
    EXPECT_EQ(f.uID, 7u);
    EXPECT_EQ(f.uFlags, 3u);
    EXPECT_EQ(f.szTip[0], '\0');
    f = TrayIconFields(1, "Lorvandel");
    EXPECT_EQ(f.uFlags, 7u);
    EXPECT_STREQ(f.szTip, "Lorvandel");
}

TEST(TrayIconFields, TipIsCutAt63BytesWithoutSplittingACharacter) {
    const std::string ascii63(63, 'a');
    const std::string kanji = "\x95\x5C"; // one double-byte character, trail byte '\'
    struct Case {
        std::string tip, shown;
    } cases[] = {
        {ascii63, ascii63},
        {ascii63 + "bcd", ascii63},
        {std::string(62, 'a') + kanji, std::string(62, 'a')}, // would end on the lead byte
        {std::string(61, 'a') + kanji + "z", std::string(61, 'a') + kanji},
        {"aa" +
             [&] {
                 std::string s;
                 for (int i = 0; i < 40; ++i) s += kanji;
                 return s;
             }(),
         "aa" +
             [&] {
                 std::string s;
                 for (int i = 0; i < 30; ++i) s += kanji;
                 return s;
             }()},
        {"\x82\xA0\xDF" + std::string(70, 'b'), "\x82\xA0\xDF" + std::string(60, 'b')}, // kana
    };
    for (const Case& c : cases) EXPECT_EQ(Tip(c.tip), c.shown) << c.tip.size();
}

TEST(TrayMouseMessages, MapAsTheShellSendsThem) {
    using K = TTrayMouseKind;
    struct Row {
        std::uintptr_t msg;
        K kind;
        int button;
        unsigned shift;
    } rows[] = {
        {0x0200, K::Move, 0, 0},     {0x0201, K::Down, 0, 8},  {0x0202, K::Up, 0, 8},
        {0x0203, K::DblClick, 0, 0}, {0x0204, K::Down, 1, 16}, {0x0205, K::Up, 1, 16},
        {0x0206, K::DblClick, 1, 0}, {0x0207, K::Down, 2, 32}, {0x0208, K::Up, 2, 32},
        {0x0209, K::None, 0, 0},     {0x0100, K::None, 0, 0},  {0x10201, K::None, 0, 0},
    };
    for (const Row& r : rows) {
        TTrayMouseAction a = TrayMouseAction(r.msg);
        EXPECT_EQ(a.Kind, r.kind) << std::hex << r.msg;
        if (r.kind != K::None) {
            EXPECT_EQ(a.Button, r.button) << std::hex << r.msg;
            EXPECT_EQ(a.Shift, r.shift) << std::hex << r.msg;
        }
    }
}

TEST(TrayNotify, RoutesByIdentifierAndDropsTheRest) {
    Tray a, b;
    std::vector<std::pair<TObject*, TTrayMouseKind>> calls;
    auto record = [&](TObject* o, const TTrayMouseAction& act) { calls.emplace_back(o, act.Kind); };

    EXPECT_TRUE(DispatchTrayNotify(b.ID, 0x0204, record));
    EXPECT_TRUE(DispatchTrayNotify(a.ID, 0x0203, record));
    EXPECT_FALSE(DispatchTrayNotify(99, 0x0201, record));   // no such component
    EXPECT_FALSE(DispatchTrayNotify(a.ID, 0x0209, record)); // middle double click
    // A 64-bit WPARAM's high half is no part of the identifier it carries; a 32-bit one has none.
    if constexpr (sizeof(std::uintptr_t) > 4) {
        const auto high = static_cast<std::uintptr_t>(0x100000000ull + a.ID);
        EXPECT_FALSE(DispatchTrayNotify(high, 0x0201, record));
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(static_cast<TObject*>(&b), TTrayMouseKind::Down));
    EXPECT_EQ(calls[1], std::make_pair(static_cast<TObject*>(&a), TTrayMouseKind::DblClick));
}

TEST(TrayNotify, DropsMessagesWhileOneIsHandledAndRecoversFromErrors) {
    Tray a, b;
    int inner = 0;
    bool nested = true;
    EXPECT_TRUE(DispatchTrayNotify(a.ID, 0x0201, [&](TObject*, const TTrayMouseAction&) {
        EXPECT_TRUE(InNotify());
        // A popup menu's loop delivers further callbacks, for any component: all dropped.
        nested =
            DispatchTrayNotify(b.ID, 0x0201, [&](TObject*, const TTrayMouseAction&) { ++inner; });
    }));
    EXPECT_FALSE(nested);
    EXPECT_EQ(inner, 0);
    EXPECT_FALSE(InNotify());

    EXPECT_THROW(DispatchTrayNotify(a.ID, 0x0202,
                                    [](TObject*, const TTrayMouseAction&) {
                                        throw std::runtime_error("handler failed");
                                    }),
                 std::runtime_error);
    EXPECT_FALSE(InNotify());
    EXPECT_TRUE(DispatchTrayNotify(a.ID, 0x0200, [](TObject*, const TTrayMouseAction&) {}));
}

} // namespace
