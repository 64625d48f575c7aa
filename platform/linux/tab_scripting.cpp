// Browsers on Linux offer no way to run a script in their front tab from
// outside (no counterpart of the scripting other desktops have), so no tab
// script can be made: callers fall back to the window title, and media in
// tabs is paused through MPRIS instead.
#include "platform/linux/linux.h"

namespace ostrel::linux_desktop {
namespace {

class NoTabScripting final : public TabScripting {
public:
    std::unique_ptr<TabScript> prepare(const std::string&) override { return nullptr; }
};

}  // namespace

std::unique_ptr<TabScripting> makeTabScripting() { return std::make_unique<NoTabScripting>(); }

}  // namespace ostrel::linux_desktop
