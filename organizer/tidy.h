#pragma once
// The page's tidy requests: resolved on the main loop, carried out on a
// background thread, answered on the main loop; and the reports they leave,
// opened for the user.
#include <memory>
#include <string>
#include <vector>

#include "base/home_folders.h"
#include "bridge/page_calls.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/main_loop.h"
#include "workspace/workspace.h"

namespace ostrel {

class Tidy {
public:
    // `machineId` names this computer in the records of the moves.
    Tidy(MainLoop& loop, const Clock& clock, Desktop& desktop, HomeFolders home, std::string machineId,
         const Workspace& workspace, PageCalls& page);
    Tidy(const Tidy&) = delete;
    Tidy& operator=(const Tidy&) = delete;

    // "plan", "run" or "undo" over these scopes; the answer goes to TAVIK.files.
    void request(const std::string& op, const std::vector<std::string>& scopes);
    // Opens a file of the organizer folder (a report) with the user's
    // default application; any other path is refused.
    void openReport(const std::string& path);

private:
    MainLoop& loop_;
    const Clock& clock_;
    Desktop& desktop_;
    const HomeFolders home_;
    const std::string machineId_;
    const Workspace& workspace_;
    PageCalls& page_;
    // Work on other threads checks this before it answers: this object may be gone by then.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace ostrel
