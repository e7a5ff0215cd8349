/*
 * Keeps every setting in a public field that a test can preset or inspect, while the settings code
 * goes through the TSettingsView getters and setters. Only the setters imitate the controls'
 * events: writing a field directly counts no click and leaves the history alone. The click
 * counters and the history under Root therefore show which changes went through the setters.
 */
#pragma once
// A stand-in for the main window's controls, with their side effects: a check box raises its
// click handler when its state changes, a mode radio button that becomes selected turns the
// other three off and raises its click handler (RRandomClick, which erases the history; the
// no-repeat button has none), the menu check mark raises nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Settings.h"

struct FakeWindow : lv::TSettingsView {
    // The values index Modes, so their order must match its initial values, where mRandom is the
    // one selected.
    enum Mode { mRandom, mRandom2, mUp, mDown };

    explicit FakeWindow(sys::TRegKey& root) : Root(root) {}

    // Held by reference, so the key must outlive the window.
    sys::TRegKey& Root;
    int Top = 100, Left = 200;
    bool IsDir = false;
    int IsDirClicks = 0;
    std::string DirName;
    std::vector<std::string> List;
    std::int16_t Interval = 10;
    std::array<bool, 4> Modes{true, false, false, false};
    int RRandomClicks = 0;
    std::string LastWall = "designed";
    bool More256 = false, ForceSize = false, IconBoot = false, Paused = false;
    std::int16_t FWidth = 1, FHeight = 0;
    int FWidthMax = 32767, FHeightMax = 32767;
    int ScreenW = 1280, ScreenH = 1024;
    int WidestW = 1280, TallestH = 1024; // the largest of the monitors
    int Page = 2;

    int GetTop() override { return Top; }
    void SetTop(int v) override { Top = v; }
    int GetLeft() override { return Left; }
    void SetLeft(int v) override { Left = v; }
    bool GetIsDir() override { return IsDir; }
    void SetIsDir(bool v) override {
        // Setting the state it already has counts no click.
        if (v == IsDir) return;
        IsDir = v;
        ++IsDirClicks;
    }
    std::string GetDirName() override { return DirName; }
    void SetDirName(const std::string& v) override { DirName = v; }
    std::vector<std::string> GetListEntries() override { return List; }
    // Entries are appended without clearing or checking for duplicates, so filling the list twice
    // doubles it.
    void AddListEntry(const std::string& e) override { List.push_back(e); }
    std::int16_t GetInterval() override { return Interval; }
    void SetInterval(std::int16_t v) override { Interval = v; }

    void SetMode(Mode m, bool v) {
        // Selecting the mode that is already on ends here, so it does not erase the history.
        if (Modes[m] == v) return;
        Modes[m] = v;
        // Turning a mode off selects no other, so all four can be off, and no handler runs.
        if (!v) return;
        // The others are cleared directly, before the handler runs, so it finds just one mode on.
        for (int i = 0; i < 4; ++i)
            if (i != m) Modes[i] = false;
        // Going from mRandom to mUp adds one to RRandomClicks and erases the history; going from
        // mUp to mRandom2 does neither.
        if (m != mRandom2) {
            ++RRandomClicks;
            lv::RRandomClick(Root);
        }
    }
    bool GetRRandom() override { return Modes[mRandom]; }
    void SetRRandom(bool v) override { SetMode(mRandom, v); }
    bool GetRRandom2() override { return Modes[mRandom2]; }
    void SetRRandom2(bool v) override { SetMode(mRandom2, v); }
    bool GetRUp() override { return Modes[mUp]; }
    void SetRUp(bool v) override { SetMode(mUp, v); }
    bool GetRDown() override { return Modes[mDown]; }
    void SetRDown(bool v) override { SetMode(mDown, v); }

    std::string GetLastWall() override { return LastWall; }
    void SetLastWall(const std::string& v) override { LastWall = v; }
    bool GetMore256() override { return More256; }
    void SetMore256(bool v) override { More256 = v; }
    bool GetForceSize() override { return ForceSize; }
    void SetForceSize(bool v) override { ForceSize = v; }
    bool GetIconBoot() override { return IconBoot; }
    void SetIconBoot(bool v) override { IconBoot = v; }
    bool GetPaused() override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    std::int16_t GetFWidth() override { return FWidth; }
    void SetFWidth(std::int16_t v) override { FWidth = v; }
    std::int16_t GetFHeight() override { return FHeight; }
    void SetFHeight(std::int16_t v) override { FHeight = v; }
    // The limits are only recorded: a width already set is not clamped to them, nor is one set
    // later.
    void SetFWidthMax(int v) override { FWidthMax = v; }
    void SetFHeightMax(int v) override { FHeightMax = v; }
    // Screen and monitor sizes come from the fields, so results do not depend on the machine
    // running the test.
    int ScreenWidth() override { return ScreenW; }
    int ScreenHeight() override { return ScreenH; }
    int WidestMonitor() override { return WidestW; }
    int TallestMonitor() override { return TallestH; }
    int GetActivePage() override { return Page; }
    void SetActivePage(int p) override { Page = p; }
};
