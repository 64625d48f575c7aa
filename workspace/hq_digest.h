#pragma once
// The HQ digest: today's focus tasks and a short ranked to-do list, read from
// the record lines of the dashboard. A pure function of the text and the
// moment, so tests and benchmarks need no workspace.
#include <chrono>
#include <string_view>

#include "base/json.h"

namespace ostrel {

// The digest object {"asOf", "focus", "todo"}. Text without records, or
// text that is not UTF-8, gives empty lists.
Json hqDigest(std::string_view dashboard, std::chrono::system_clock::time_point now);

// The line without leading and trailing blanks: tabs and Unicode space
// separators. Carriage returns and other breaks stay. Expects valid UTF-8.
std::string_view trimBlanks(std::string_view line);

}  // namespace ostrel
