#pragma once
// Merges of records into the workspace's shared files, as pure functions of
// the files' text: the time log's sessions and the task inbox's done lines.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/json.h"

namespace ostrel {

// The session record of a finished block: "id", "p", "s", "e", "note" and
// "src" "tavik"; none for a malformed or too short entry.
std::optional<SortedJson> sessionFor(const Json& entry);

// What sessions are told apart by: the "id" text, else the whole record as
// compact canonical JSON (objects sorted), so a record without an id is the
// same record wherever it came from.
std::string sessionKey(const SortedJson& session);

// The sessions of a log's text; none when it is not a log: not a JSON
// object, or "sessions" there but not a list.
std::optional<std::vector<SortedJson>> sessionsOf(std::string_view log);

// The project a block is being timed for elsewhere right now ("running"."p").
std::optional<std::string> runningProject(std::string_view log);

struct FoldedLog {
    // The new text, pretty-printed with sorted keys; none when every record
    // was there already and nothing is to be written.
    std::optional<std::string> text;
    // The keys of the records added, in the order written. Every other
    // record given was in the log already.
    std::vector<std::string> added;
};

// The records whose keys are not in `held`, each once, in the order they
// are added to a log: by start, then key; `held` gains their keys.
std::vector<std::pair<std::string, const SortedJson*>> missingRecords(const std::vector<SortedJson>& records,
                                                                      std::unordered_set<std::string>& held);

// The log with the records it lacks appended after its own, ordered by
// start and key so that every computer folding the same records writes the
// same log. Its "v", "projects", "running" and every other member stay as
// they are; "updated" becomes nowMs when something is added. No text means
// no file yet (a version 1 log is started); none when the text is there but
// not a log, which is not ours to replace.
std::optional<FoldedLog> foldSessions(std::optional<std::string_view> log, const std::vector<SortedJson>& records,
                                      double nowMs);

// The new log text with the entry recorded; none when nothing is to be
// written: a malformed or too-short entry, a block timed elsewhere, one
// already recorded, or a log that is not ours to replace.
std::optional<std::string> mergeTimeLog(std::optional<std::string_view> log, const Json& entry, double nowMs);

// The part of the log the page offers time tracking from: "projects" and a
// non-null "running".
Json timeConfig(const Json& log);

// The start of every note Ostrel appends to the task inbox.
inline constexpr std::string_view kDoneMark = "- Ostrel: DONE ";

struct FoldedInbox {
    // Ostrel's done lines that the copy has and the inbox lacks, in time
    // order, each as the note is written ("\n" line "\n").
    std::string append;
    // Whether the copy holds any other line the inbox lacks: then it is the
    // user's to look at, and stays.
    bool otherLines = false;
};
FoldedInbox foldInboxCopy(std::string_view inbox, std::string_view copy);

}  // namespace ostrel
