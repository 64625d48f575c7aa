// The tray item and the panel's keyboard shortcuts. Not built yet: launch calls these hooks.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::buildMainMenu() {}
void AppDelegate::setupStatusItem() {}
void AppDelegate::refreshStatusTitle() {}

}  // namespace ostrel
