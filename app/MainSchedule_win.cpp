// When the wallpaper changes besides the interval: the holds and the times of day.
#include "app/HoldSensors_win.h"
#include "app/Main.h"

void TLVMAIN::ScheduleChanged() {
    // The sensors are registered on the window only while a box asks for them.
    const lv::TBehaviourSettings& b = FBehaviour;
    const bool watch = b.HoldFullScreen || b.HoldOnBattery || b.HoldLocked;
    if (FSchedule->Apply(watch ? Handle() : nullptr, b)) CBTNClick(this);
}
