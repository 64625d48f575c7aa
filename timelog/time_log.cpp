// The time log and the time configuration. Not built yet: the boot script leaves the configuration out.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::appendTimeLog(const Json&) {}
std::optional<std::string> AppDelegate::timeCfgJSON() const { return std::nullopt; }

}  // namespace ostrel
