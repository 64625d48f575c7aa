#pragma once
// The user's workspace folder: where it is, the HQ digest the page shows
// and its refresh, the notes of tasks done, and the inbox sweeps other tools
// leave there. The folder is resolved afresh at every use, so a new choice,
// or a folder that went away, counts at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/page_calls.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/main_loop.h"
#include "platform/settings.h"

namespace ostrel {

// The newest inbox sweep in the organizer folder, by name, with its JSON;
// none when there is none or it cannot be read.
struct InboxSweep {
    std::string name;
    Json value;
};
std::optional<InboxSweep> newestSweep(const std::optional<std::filesystem::path>& organizer);

// The folder as the settings name it, taken on the main loop. Whether it
// exists is asked by resolve(), which a stalled mount may hold: off it.
struct FolderChoice {
    std::optional<std::string> chosen;
    std::optional<std::string> shipped;
    // The chosen folder, else the package's default; none unless it exists.
    std::optional<std::filesystem::path> resolve() const;
};
// Where the organizer keeps its records and reports in a workspace folder.
std::optional<std::filesystem::path> organizerIn(const std::optional<std::filesystem::path>& folder);

class Workspace {
public:
    Workspace(MainLoop& loop, const Clock& clock, Settings& settings, Dialogs& dialogs, PageCalls& page);
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Refreshes the tasks every ten minutes and looks for sweeps every minute.
    void start();

    FolderChoice folderChoice() const;
    // The chosen folder, else the package's default; none unless it exists.
    std::optional<std::filesystem::path> folderPath() const;
    std::optional<std::filesystem::path> organizerPath() const;

    // The digest as JSON text; an empty digest without a workspace, since
    // the page reads it by member.
    std::string hqDigestJson() const;
    // Reads the dashboard on the background queue and sends its digest.
    void refreshTasks();
    // Lets the user pick the folder and refreshes the tasks from it. The
    // choice is not checked: a folder without the dashboard is still theirs.
    void chooseFolder();
    // The inbox line that says a task is done, stamped with the local minute.
    std::string doneNote(const std::string& id, const std::string& title) const;

    // A fresh page has seen nothing: the tasks and the newest sweep go to it again.
    void pageReady();
    // Called at every refresh of the tasks (the ten-minute timer, the menu,
    // a new folder, a page load), for what else is read afresh then.
    void onRefresh(std::function<void()> refreshed) { refreshed_ = std::move(refreshed); }
    // Called when the user has chosen a folder, before its tasks are read;
    // TAVIK.folder follows them, so the page hears what it has, then what it found.
    void onFolderChosen(std::function<void()> chosen) { chosen_ = std::move(chosen); }

private:
    struct Wanted {
        bool tasks = false;
        bool sweep = false;
        bool chosen = false;
    };
    void readForPage(Wanted wanted);
    void offerSweep(const InboxSweep& sweep);

    MainLoop& loop_;
    const Clock& clock_;
    Settings& settings_;
    Dialogs& dialogs_;
    PageCalls& page_;
    bool sweepSent_ = false;
    // Reads are numbered as asked: the newest whose digest, and the newest
    // whose look for a sweep, has come back.
    uint64_t readsAsked_ = 0;
    uint64_t tasksSent_ = 0;
    uint64_t sweepsLooked_ = 0;
    std::function<void()> refreshed_;
    std::function<void()> chosen_;
    std::unique_ptr<TimerHandle> tasksTimer_;
    std::unique_ptr<TimerHandle> sweepTimer_;
    // Work that comes back from the background queue finds out through this
    // whether the workspace is still there.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace ostrel
