#pragma once
#include <chrono>

namespace ostrel {

// The wall clock. Timing state, file stamps and cutoffs all read it here, so
// tests can hold time still or move it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;

    // Seconds since 1970, with the fraction.
    double seconds() const { return std::chrono::duration<double>(now().time_since_epoch()).count(); }
};

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace ostrel
