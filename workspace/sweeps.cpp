// Inbox sweep notices. Not built yet: the sweep timer and "ready" call this hook.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::checkSweeps() {}

}  // namespace ostrel
