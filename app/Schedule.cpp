#include "app/Schedule.h"

#include <cstdlib>

#include "app/Countdown.h"
#include "app/Language.h"

namespace lv {

namespace {

constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;
// A wall clock that moved this much more or less than the real time did was set (or its time
// zone changed); less is the clock's own drift and the rounding to whole seconds.
constexpr std::int64_t ClockSetSeconds = 10;

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t Year, int Month, int Day) {
    Year -= Month <= 2;
    const std::int64_t era = (Year >= 0 ? Year : Year - 399) / 400;
    const std::int64_t yoe = Year - era * 400;
    const std::int64_t doy = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    return A / B - (A % B != 0 && (A < 0) != (B < 0));
}

} // namespace

std::int64_t WallSeconds(const TLocalTime& T) {
    return DaysFromCivil(T.Year, T.Month, T.Day) * SecondsPerDay + T.Hour * 3600 + T.Minute * 60 +
           T.Second;
}

std::optional<TNextTime> NextTimeOfDay(const std::vector<int>& Times, const TLocalTime& Now) {
    const int second = Now.Hour * 3600 + Now.Minute * 60 + Now.Second;
    std::optional<int> today, first;
    for (int t : Times) {
        if (!first || t < *first) first = t;
        if (t * 60 > second && (!today || t < *today)) today = t;
    }
    if (today) return TNextTime{*today, false};
    if (first) return TNextTime{*first, true};
    return std::nullopt;
}

bool TimeOfDayBetween(const std::vector<int>& Times, std::int64_t From, std::int64_t To) {
    if (Times.empty() || To <= From) return false;
    if (To - From >= SecondsPerDay) return true;
    // The span touches two days at most.
    const std::int64_t day = FloorDiv(From, SecondsPerDay) * SecondsPerDay;
    for (std::int64_t start : {day, day + SecondsPerDay})
        for (int t : Times) {
            const std::int64_t at = start + t * 60;
            if (From < at && at <= To) return true;
        }
    return false;
}

std::string TimeOfDayText(int Minute) {
    const int h = Minute / 60, m = Minute % 60;
    return std::string{char('0' + h / 10), char('0' + h % 10), ':', char('0' + m / 10),
                       char('0' + m % 10)};
}

TSchedule::TSchedule(TClock& Clock) : FClock(Clock) {
    Restart();
}

bool TSchedule::SetSettings(const TBehaviourSettings& Settings) {
    const bool counted = IntervalRuns();
    const bool timesChanged = Settings.Times != FSettings.Times;
    FSettings = Settings;
    if (timesChanged) Restart();
    // Without a hold there is nothing to make up later: the design's countdown goes on.
    if (Plain()) FDue = false;
    return !counted && IntervalRuns();
}

bool TSchedule::Plain() const {
    return !FSettings.HoldFullScreen && !FSettings.HoldOnBattery && !FSettings.HoldLocked &&
           FSettings.Times.empty();
}

bool TSchedule::IntervalRuns() const {
    return FSettings.Times.empty() || FSettings.TimesAndInterval;
}

THoldReason TSchedule::Held() const {
    if (FSettings.HoldFullScreen && FConditions.FullScreen) return THoldReason::FullScreen;
    if (FSettings.HoldOnBattery && FConditions.OnBattery) return THoldReason::Battery;
    if (FSettings.HoldLocked && FConditions.Locked) return THoldReason::Locked;
    return THoldReason::None;
}

void TSchedule::Restart() {
    FWall = WallSeconds(FClock.LocalTime());
    FTicks = FClock.Milliseconds();
}

bool TSchedule::TimeFellDue() {
    const std::int64_t wall = WallSeconds(FClock.LocalTime());
    const std::uint64_t ticks = FClock.Milliseconds();
    const auto passed = static_cast<std::int64_t>((ticks - FTicks) / 1000);
    // What the old clock would read now; where the clock was set, only the real time that
    // passed on it counts.
    const std::int64_t expected = FWall + passed;
    const std::int64_t until = std::llabs(wall - expected) > ClockSetSeconds ? expected : wall;
    const bool due = TimeOfDayBetween(FSettings.Times, FWall, until);
    FWall = wall;
    FTicks = ticks;
    return due;
}

void TSchedule::ClockChanged() {
    if (TimeFellDue()) FDue = true;
}

bool TSchedule::TakeDue() {
    const bool due = FDue;
    FDue = false;
    return due;
}

std::string TSchedule::Label(std::int32_t CountDown) {
    switch (Held()) {
    case THoldReason::FullScreen:
        return Text("Hold.FullScreen");
    case THoldReason::Battery:
        return Text("Hold.Battery");
    case THoldReason::Locked:
        return Text("Hold.Locked");
    case THoldReason::None:
        break;
    }
    const std::string left = CountdownText(CountDown);
    const std::optional<TNextTime> next = NextTimeOfDay(FSettings.Times, FClock.LocalTime());
    if (!next) return left;
    const std::string at =
        Text(next->Tomorrow ? "Times.Tomorrow" : "Times.Next") + TimeOfDayText(next->Minute);
    return IntervalRuns() ? left + " / " + at : at;
}

} // namespace lv
