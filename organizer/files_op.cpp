// The file organizer. Not built yet: the "files" message calls this hook.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::filesOp(const std::string&, const std::vector<std::string>&) {}

}  // namespace ostrel
