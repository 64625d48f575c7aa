// The once-a-second activity sample. Not built yet: launch and the activity timer call these hooks.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::startScrollMonitor() {}
void AppDelegate::pushActivity() {}

}  // namespace ostrel
