#pragma once
// Records added to a time log without taking the whole log into memory:
// the log's text is read once by a streaming parser for its ids and the
// places to write at, and the records are inserted into that text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/json.h"
#include "timelog/time_log_merge.h"

namespace ostrel {

// What a read of the log's text found, and where in it to write.
struct LogScan {
    // The hash of every session's "id", sorted.
    std::vector<uint64_t> hashes;
    std::optional<std::string> running;  // "running"."p"
    size_t sessions = 0;                 // how many
    size_t members = 0;                  // top-level members
    // The members that come first after "sessions" and after "updated".
    std::optional<std::string> afterSessionsKey, afterUpdatedKey;

    // The places, found by locateIn.
    size_t sessionsEnd = 0;  // where the closing ] of "sessions" is
    bool sessionsEmpty = true;
    std::optional<std::pair<size_t, size_t>> updated;  // the "updated" value
    std::optional<size_t> afterUpdated;                // where that member's key starts
    size_t lastValueEnd = 0;                           // the end of the last member's value

    // The scan of the log once these records (their keys) are spliced in.
    void added(const std::vector<std::string>& keys);
};

// None when the text is not a log this way can add to: not a JSON object
// with a "sessions" list, a session without an "id" (which is compared by
// its whole record, a job for foldSessions), or another layout than the
// one foldSessions writes (pretty-printed, members sorted).
std::optional<LogScan> scanLog(const std::string& text);

// Finds the places again in a text of the same log, as spliceSessions
// wrote it after the scan; false when they are not there.
bool locateIn(std::string_view text, LogScan& scan);

// foldSessions for a scanned text: the same records added in the same
// order, inserted before the closing of "sessions", and "updated" set; the
// same bytes as foldSessions writes. With `check`, for a text Ostrel did not
// write itself, the result is read back and refused (none) unless it is the
// log with the records added.
std::optional<FoldedLog> spliceSessions(std::string_view text, const LogScan& scan,
                                        const std::vector<SortedJson>& records, double nowMs, bool check);

// The keys (sessionKey) of `records` that the scanned log holds.
std::unordered_set<std::string> heldOf(const LogScan& scan, const std::vector<SortedJson>& records);

// The time configuration for the page (timeConfig) from the log's text,
// read without taking the whole log into memory, with "tally": what the
// page counts blocks and the path from, so that every computer sharing
// the log shows the same: {"blocks", "focused" (ms), "projects" (key to
// ms), "days" and "dayMs" (local "yyyy-mm-dd" to blocks and ms)} over the
// sessions Ostrel recorded ("src" "tavik", a minute or more), when there is
// one. None when the text is not a JSON object.
std::optional<Json> timeConfigOf(const std::string& text);

}  // namespace ostrel
