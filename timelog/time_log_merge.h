#pragma once
// The merge of one finished block into the shared time log, as a pure
// function of the log's text, the entry and the moment.
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace ostrel {

// The new log text with the entry recorded, pretty-printed with sorted keys;
// none when nothing is to be written: a malformed or too-short entry, a block
// timed elsewhere, one already recorded, or a log that is not ours to replace
// (not a JSON object, or "sessions" not a list). No log text means no file yet.
std::optional<std::string> mergeTimeLog(std::optional<std::string_view> log, const Json& entry, double nowMs);

// The part of the log the page offers time tracking from: "projects" and a
// non-null "running".
Json timeConfig(const Json& log);

}  // namespace ostrel
