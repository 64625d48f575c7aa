#pragma once

namespace ostrel {

// Reading other programs' window titles.
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may read them. Where that needs a permission,
    // `prompt` asks the desktop to offer it to the user.
    virtual bool trusted(bool prompt) = 0;
};

}  // namespace ostrel
