#pragma once
#include <chrono>
#include <string>

namespace ostrel {

// The wall clock, and the clock that measures how long things take. Timing
// state, file stamps and cutoffs all read them here, so tests can hold time
// still or move it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Time since a moment in this boot, moved by no change of the time or
    // time zone, standing still while the machine sleeps.
    virtual std::chrono::milliseconds monotonic() const = 0;
    // Names the boot `monotonic` counts from; "" when unknown.
    virtual std::string bootId() const = 0;

    // Seconds since 1970, with the fraction.
    double seconds() const { return std::chrono::duration<double>(now().time_since_epoch()).count(); }
};

}  // namespace ostrel
