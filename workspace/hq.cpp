// The HQ digest, its refresh and task notes. Not built yet: the boot script leaves the digest out.
#include "app/app_delegate.h"

namespace ostrel {

std::optional<std::string> AppDelegate::hqJSON() const { return std::nullopt; }
void AppDelegate::refreshHQ() {}
void AppDelegate::noteHQDone(const std::string&, const std::string&) {}

}  // namespace ostrel
