#pragma once
// What the user is doing: the application in front, its focused window's
// title, how long the input has rested, and scrolling anywhere on the desktop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

// A running application as the window system shows it.
struct RunningApp {
    std::string name;                  // display name, "" when unknown
    std::optional<std::string> appId;  // desktop id or window class, none when it has none
    int pid = 0;                       // 0 when unknown
    unsigned long window = 0;          // the window that had the focus when it was seen
    bool operator==(const RunningApp&) const = default;
};

// Stops the scroll watch when destroyed.
class ScrollWatch {
public:
    virtual ~ScrollWatch() = default;
};

class Activity {
public:
    virtual ~Activity() = default;
    // The application owning the active window; none when no window is active.
    virtual std::optional<RunningApp> activeApplication() = 0;
    // The title of that application's focused window, "" when it cannot be had.
    virtual std::string windowTitle(const RunningApp& app) = 0;
    // Seconds since the last key press, click, pointer motion or scroll.
    virtual double idleSeconds() = 0;
    // Scroll events from every window of the desktop, as horizontal and vertical deltas.
    virtual std::unique_ptr<ScrollWatch> watchScroll(std::function<void(double dx, double dy)> onScroll) = 0;
    // Minimises every window of the application.
    virtual void minimize(const RunningApp& app) = 0;
};

}  // namespace ostrel
