#pragma once
// The Markdown account of one tidy run.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace ostrel {

// What moved where, what could not move and what stayed, titled with the
// run's local time.
std::string orgReport(const std::vector<Json>& moved, const std::vector<Json>& failed,
                      const std::map<std::string, int>& left, std::chrono::system_clock::time_point now);

}  // namespace ostrel
