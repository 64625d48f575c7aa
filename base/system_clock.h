#pragma once
// The machine's own clocks behind the Clock interface.
#include <chrono>
#include <string>

#include "platform/clock.h"

namespace ostrel {

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
    std::chrono::milliseconds monotonic() const override;
    std::string bootId() const override;
};

}  // namespace ostrel
