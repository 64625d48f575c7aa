// Takeover and whack mode. Not built yet: their page messages call these hooks.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::setTakeover(bool, bool) {}
void AppDelegate::setWhack(bool) {}

}  // namespace ostrel
