#include "base/system_clock.h"

#include <glib.h>
#include <time.h>

namespace ostrel {

// CLOCK_MONOTONIC by name: the standard's steady clock promises no more than
// that it never goes back, and a clock that counted the sleep would count it.
std::chrono::milliseconds SystemClock::monotonic() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

std::string SystemClock::bootId() const {
    static const std::string id = [] {
        g_autofree gchar* text = nullptr;
        if (!g_file_get_contents("/proc/sys/kernel/random/boot_id", &text, nullptr, nullptr)) return std::string();
        return std::string(g_strstrip(text));
    }();
    return id;
}

}  // namespace ostrel
