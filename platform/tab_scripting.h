#pragma once
// Scripts that a browser runs for us: its front tab's address and title, or
// pausing the media in that tab.
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class TabScript {
public:
    virtual ~TabScript() = default;
    // The result as text ("" when it has none), or none when the run failed.
    virtual std::optional<std::string> run() = 0;
};

class TabScripting {
public:
    virtual ~TabScripting() = default;
    // A script object for this source, or nullptr when none can be made.
    virtual std::unique_ptr<TabScript> prepare(const std::string& source) = 0;
};

}  // namespace ostrel
