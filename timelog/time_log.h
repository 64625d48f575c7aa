#pragma once
// The records Ostrel keeps in the workspace shared with other tools and
// other computers: finished blocks in the time log, tasks done in the task
// inbox. Each is first written to this computer's journal, then folded into
// the shared file, together with what sync tools' conflict copies hold, so
// no record is lost to a second computer, a second writer or a full disk.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "bridge/page_calls.h"
#include "platform/clock.h"
#include "platform/main_loop.h"
#include "platform/settings.h"
#include "workspace/workspace.h"

namespace ostrel {

// What one fold found, for the page's notice.
struct FoldOutcome {
    int added = 0;    // sessions from other computers' conflict copies
    int pending = 0;  // records not yet in the shared files
    std::optional<std::string> attention;
    // The request's records reached no file at all; they are to be tried again.
    bool unsaved = false;
    // The log was written.
    bool wrote = false;
};

// Where the files are and what is to be added, resolved on the main loop.
struct FoldRequest {
    std::optional<std::filesystem::path> folder;
    // A folder is chosen but not there now (an unplugged disk, a stalled
    // mount): records wait instead of being dropped.
    bool folderExpected = false;
    std::string machineId;
    // Records that could not reach the workspace wait here, outside it.
    std::filesystem::path spool;
    std::vector<SortedJson> sessions;
    std::vector<std::string> notes;
    // The whole journal, not only its recent part, is folded.
    bool whole = false;
    double nowMs = 0;
};

// Carries the request out: the new records journaled (or spooled), then
// the journal and the conflict copies folded into the log and the inbox.
// Blocking file work: run it off the main loop, one at a time.
FoldOutcome foldRecords(const FoldRequest& request);

class TimeLog {
public:
    // Folds the whole journal at each refresh of the workspace.
    // `machineId` names this computer's records in the shared files.
    TimeLog(MainLoop& loop, const Clock& clock, const Settings& settings, std::string machineId, Workspace& workspace,
            PageCalls& page);
    TimeLog(const TimeLog&) = delete;
    TimeLog& operator=(const TimeLog&) = delete;

    // Folds the whole journal again: the page loaded, the user asked, or ten minutes went by.
    void refresh();

    // None without a workspace.
    std::optional<std::filesystem::path> path() const;
    // Records a finished block.
    void append(const Json& entry);
    // Records a task done: one line for the task inbox.
    void noteDone(const std::string& line);
    // The projects, the running block and the tally of Ostrel's blocks as
    // JSON text; {} without a log. What it gives is what the page has.
    std::string configJson() const;

private:
    void sendConfig();
    void fold(std::vector<SortedJson> sessions, std::vector<std::string> notes, bool whole);
    void tell(const FoldOutcome& outcome);

    MainLoop& loop_;
    const Clock& clock_;
    const Settings& settings_;
    const std::string machineId_;
    const Workspace& workspace_;
    PageCalls& page_;
    // One fold at a time: each reads the files the one before it wrote.
    std::shared_ptr<std::mutex> folding_ = std::make_shared<std::mutex>();
    FoldOutcome told_;
    // The configuration the page has, at boot or since.
    mutable std::string sentConfig_;
    // Records no file took, not even the spool: tried again with the next retry.
    std::vector<SortedJson> unsavedSessions_;
    std::vector<std::string> unsavedNotes_;
    // Armed only while records wait.
    std::unique_ptr<TimerHandle> retryTimer_;
    bool retried_ = false;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace ostrel
