#pragma once
// What holds the wallpaper change, learnt on the main window from the system's notifications:
// the session's lock and disconnection (session notifications), the power source and battery
// saver (power setting notifications), the window in front (a foreground event hook), and a
// look every two seconds for what no notification tells (Windows only). Each is registered only
// while its box is ticked.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "app/Schedule.h"
#include "app/SystemServices.h"
#include "toolkit/Controls.h"

namespace lv {

// Whether Window's client area covers its whole monitor, and Window is neither the desktop nor
// the shell's own (a maximised window keeps its caption out of the covered part).
bool CoversItsMonitor(HWND Window);

class THoldSensors {
public:
    explicit THoldSensors(TSystemServices& Services);
    ~THoldSensors();
    THoldSensors(const THoldSensors&) = delete;
    THoldSensors& operator=(const THoldSensors&) = delete;

    // Registers on Window what the ticked boxes ask for and unregisters the rest; a condition
    // that is no longer watched reads false.
    void Watch(HWND Window, bool FullScreen, bool Battery, bool Locked);
    // Every message of the window: the notifications that concern a watched condition update it.
    void HandleMessage(const TMessage& Message);
    // The look for a full-screen program that no notification reports (the shell's state, a
    // window that grew to full screen while in front); at most every two seconds, and only
    // while that box is ticked.
    void Poll();
    // The window in front changed (the event hook).
    void ForegroundChanged();
    const THoldConditions& Conditions() const { return FConditions; }

    // Raised when a condition changed.
    std::function<void()> OnChange;

private:
    void StopAll();
    void Update(const THoldConditions& Conditions);
    void QueryPower();

    TSystemServices& FServices;
    HWND FWindow = nullptr;
    HWINEVENTHOOK FHook = nullptr;
    HPOWERNOTIFY FPowerSource = nullptr;
    HPOWERNOTIFY FPowerSaving = nullptr;
    bool FPower = false;
    bool FSession = false;
    bool FSessionLocked = false;
    bool FDisconnected = false;
    std::uint64_t FLastLook = 0;
    THoldConditions FConditions;
};

// The main window's schedule: the schedule on the clock of the window's services, fed by the
// sensors on the window.
class TWindowSchedule : private TClock {
public:
    explicit TWindowSchedule(TSystemServices& Services);
    TSchedule& Schedule() { return FSchedule; }
    const THoldSensors& Sensors() const { return FSensors; }
    // The page's settings in force; the sensors watch on Window what its boxes ask for. True
    // when the interval's countdown is to start again from its full length.
    bool Apply(HWND Window, const TBehaviourSettings& Settings);
    // Every message of the window (the sensors' notifications and the clock's changes); none
    // is answered here.
    void HandleMessage(const TMessage& Message);
    // Before each tick of the countdown.
    void Poll() { FSensors.Poll(); }

private:
    TLocalTime LocalTime() override { return FServices.LocalTime(); }
    std::uint64_t Milliseconds() override { return FServices.Milliseconds(); }

    TSystemServices& FServices;
    TSchedule FSchedule;
    THoldSensors FSensors;
};

} // namespace lv
