// Screen flash, media pause and speech. Not built yet: their page messages call these hooks.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::flashScreens() {}
void AppDelegate::say(const std::string&) {}

}  // namespace ostrel
