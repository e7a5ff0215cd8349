#pragma once
// When the wallpaper changes besides the interval: the times of day at which it changes every
// day, and the conditions that hold a change back (a full-screen program in front, the battery,
// a locked session). The window hands in a clock and what its sensors learnt; the countdown's
// tick asks what is due.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Behaviour.h"

namespace lv {

// The local wall clock, as the system shows it to the user.
struct TLocalTime {
    int Year = 1970, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0;
};

// Seconds on the local wall clock since its 1 January 1970: the line the times of day lie on.
std::int64_t WallSeconds(const TLocalTime& Time);

// What the schedule reads the time from: the local wall clock, and a count of milliseconds that
// runs on through sleep and that no setting of the clock or the time zone moves.
class TClock {
public:
    virtual ~TClock() = default;
    virtual TLocalTime LocalTime() = 0;
    virtual std::uint64_t Milliseconds() = 0;
};

// The first of Times (minutes after midnight) after Now; Tomorrow when all of today's are past.
struct TNextTime {
    int Minute = 0;
    bool Tomorrow = false;
};
std::optional<TNextTime> NextTimeOfDay(const std::vector<int>& Times, const TLocalTime& Now);
// Whether one of Times falls after From and no later than To (wall seconds).
bool TimeOfDayBetween(const std::vector<int>& Times, std::int64_t From, std::int64_t To);
// "07:30".
std::string TimeOfDayText(int Minute);

// Why a change is held, in the order of the boxes: the first that applies is shown.
enum class THoldReason { None, FullScreen, Battery, Locked };

// What the sensors learnt of the system.
struct THoldConditions {
    bool FullScreen = false; // a full-screen program is in front
    bool OnBattery = false;  // on battery, or battery saver is on
    bool Locked = false;     // the session is locked or disconnected
    bool operator==(const THoldConditions&) const = default;
};

class TSchedule {
public:
    explicit TSchedule(TClock& Clock);

    // True when the interval's countdown starts to change the wallpaper again: it then starts
    // from its full length (the caller resets it).
    bool SetSettings(const TBehaviourSettings& Settings);
    const TBehaviourSettings& Settings() const { return FSettings; }
    // No box ticked and no time given: the countdown runs exactly as designed.
    bool Plain() const;
    // Whether the interval's countdown changes the wallpaper (always, unless times of day are
    // given and the interval is unticked).
    bool IntervalRuns() const;

    void SetConditions(const THoldConditions& Conditions) { FConditions = Conditions; }
    const THoldConditions& Conditions() const { return FConditions; }
    // The first ticked box whose condition holds now.
    THoldReason Held() const;

    // The times of day go on from now; those that passed before are not made up (after a pause
    // or a failed change, when the times are edited).
    void Restart();
    // Whether a time of day came since the last call: once, however many passed (a sleep, a
    // hold). A setting of the clock or the time zone is followed: the times the clock skipped
    // are not made up, those it goes back over come again.
    bool TimeFellDue();
    // The system said the clock or the time zone changed: noted at once, so the label shows
    // the next time on the new clock.
    void ClockChanged();

    // A change fell due while held; it is made, once, when the hold ends.
    void KeepDue() { FDue = true; }
    // Whether a change is waiting; it no longer is.
    bool TakeDue();
    bool Due() const { return FDue; }

    // The countdown label: why the change is held, the time left, the next time of day.
    std::string Label(std::int32_t CountDown);

private:
    TClock& FClock;
    TBehaviourSettings FSettings;
    THoldConditions FConditions;
    std::int64_t FWall = 0;   // the wall clock at the last look
    std::uint64_t FTicks = 0; // the milliseconds then
    bool FDue = false;
};

} // namespace lv
