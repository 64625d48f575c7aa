#pragma once

namespace ostrel {

// Reading other applications' accessibility trees (the desktop's
// accessibility bus), where browsers publish their tabs.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether Ostrel may read them now. With `ask`, a desktop that keeps the
    // bus switched off is asked to turn it on first.
    virtual bool mayReadOtherApps(bool ask) = 0;
};

}  // namespace ostrel
