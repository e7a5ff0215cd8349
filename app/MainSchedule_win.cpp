// When the wallpaper changes besides the interval: the holds and the times of day.
#include "app/Main.h"

void TLVMAIN::ScheduleChanged() {
    // Nothing is held and no time of day is set until the page's settings say so.
}
