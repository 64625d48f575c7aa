#pragma once
#include <chrono>
#include <string>

namespace ostrel {

// The moment in the user's time zone, through strftime: "%Y-%m-%d" for a
// date, "%Y-%m-%d %H:%M" for a note, "%Y-%m-%d-%H%M" for a file stamp.
std::string localTime(std::chrono::system_clock::time_point at, const char* format);

}  // namespace ostrel
