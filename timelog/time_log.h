#pragma once
// The time log shared with the workspace's other tools: finished blocks
// recorded in it, and the part of it the page is given at boot.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/json.h"
#include "platform/platform.h"
#include "workspace/workspace.h"

namespace ostrel {

class TimeLog {
public:
    TimeLog(Platform& platform, const Workspace& workspace);

    // None without a workspace.
    std::optional<std::filesystem::path> path() const;
    // Records a finished block, on the background queue. A log that is
    // there but cannot be read is left alone: only a log known to be missing
    // is started afresh.
    void append(const Json& entry);
    // The projects and the running block as JSON text; {} without a log.
    std::string configJson() const;

private:
    std::optional<Json> read() const;

    Platform& platform_;
    const Workspace& workspace_;
    // One record at a time: each reads the log the one before it wrote.
    std::shared_ptr<std::mutex> recording_ = std::make_shared<std::mutex>();
};

}  // namespace ostrel
