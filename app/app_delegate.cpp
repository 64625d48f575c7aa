#include "app/app_delegate.h"

namespace ostrel {

AppDelegate::AppDelegate(Platform& platform) : platform(platform) {}

// Timers and the screen observer go first: they call into this object and
// the platform outlives it.
AppDelegate::~AppDelegate() {
    if (panel) platform.screens().observeChanges({});
    platform.hotKeys().setHandler({});
    hqTimer.reset();
    mouseTimer.reset();
    activityTimer.reset();
    sweepTimer.reset();
    hideRequests.clear();
    scrollMonitor.reset();
    covers.clear();
}

}  // namespace ostrel
