#include "base/local_time.h"

#include <ctime>

namespace ostrel {

std::string localTime(std::chrono::system_clock::time_point at, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    char text[128];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace ostrel
