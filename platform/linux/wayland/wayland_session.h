#pragma once
// What the Wayland facilities of every compositor share: idle time from the
// compositor's idle protocols, and an application described from the id a
// compositor reports for it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/activity.h"

namespace ostrel::linux_desktop {

// Idle time from ext-idle-notify, else KDE's idle protocol, on GDK's
// Wayland connection. Both only tell when the input has rested for a set
// time and when it came back, so the time is known to the second.
class WaylandIdle {
public:
    virtual ~WaylandIdle() = default;
    // None when GDK is not on Wayland or the compositor offers neither protocol.
    static std::unique_ptr<WaylandIdle> open();
    virtual double seconds() const = 0;
    // Called when input comes after a rest.
    virtual void onResumed(std::function<void()> resumed) = 0;
};

// The application with this id (a desktop id on Wayland, a window class for
// X clients), named by its desktop entry; Ostrel itself by its own name.
RunningApp waylandApp(const std::optional<std::string>& appId, int pid, unsigned long window);

}  // namespace ostrel::linux_desktop
