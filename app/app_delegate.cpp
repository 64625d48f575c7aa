#include "app/app_delegate.h"

namespace ostrel {

AppDelegate::AppDelegate(Platform& platform) : platform(platform) {}

// Timers go first: their actions use the windows.
AppDelegate::~AppDelegate() {
    hqTimer.reset();
    mouseTimer.reset();
    activityTimer.reset();
    sweepTimer.reset();
}

}  // namespace ostrel
