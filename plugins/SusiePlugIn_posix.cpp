#include "plugins/SusiePlugIn.h"

// The outside viewer exists on Windows only.
std::string TSusiePlugIn::OutsidePlugInFolder() {
    return {};
}
