#pragma once
#include <string>
#include <vector>

namespace ostrel {

// Reading other applications' accessibility trees (the desktop's
// accessibility bus), where browsers publish their tabs. The desktop's
// switch for it is remembered across sessions by the desktop itself.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether Ostrel may read them now. With `ask`, a desktop that keeps the
    // bus switched off is asked to turn it on first.
    virtual bool mayReadOtherApps(bool ask) = 0;
    // The running browsers that see the switch only when they start again.
    virtual std::vector<std::string> browsersToRestart() = 0;
};

}  // namespace ostrel
