#pragma once
// This computer's own record of what Ostrel recorded here: a file in the
// shared workspace that only this computer writes, so no sync tool ever has
// two versions of it to choose between. It re-supplies what the shared files
// lose to a sync tool or another writer.
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"

namespace ostrel {

// One JSON object a line: {"session": <session record>} for a finished
// block, {"done": <note line>, "at": <ms>} for a task done and
// {"noted": <note line>} once that note is in the inbox.
struct JournalNote {
    std::string line;
    double at = 0;
    bool noted = false;
};
struct JournalEntries {
    std::vector<SortedJson> sessions;
    // In the order written.
    std::vector<JournalNote> notes;
};

// Where this computer's journal lives in a workspace folder.
std::filesystem::path journalIn(const std::filesystem::path& workspace, const std::string& machineId);

std::string journalSession(const SortedJson& session);
std::string journalDone(const std::string& note, double atMs);
std::string journalNoted(const std::string& note);

// The entries of journal text: the whole file, or its tail from the first
// line that starts within it. A line that is not a journal entry (one cut
// short by a crash) is passed over.
JournalEntries readJournal(std::string_view text);

// The last `bytes` of the file, from the start of a line; all of it when smaller.
std::optional<std::string> readTail(const std::filesystem::path& file, size_t bytes);

}  // namespace ostrel
