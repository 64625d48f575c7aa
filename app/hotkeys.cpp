// Global hot keys. Not built yet: launch and the "strike" message call these hooks.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::setupHotKeys() {}
void AppDelegate::setSpaceHotKey(bool) {}

}  // namespace ostrel
