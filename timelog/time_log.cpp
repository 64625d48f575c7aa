#include "timelog/time_log.h"

#include <glib.h>

#include "platform/files.h"
#include "timelog/time_log_merge.h"

namespace ostrel {

namespace fs = std::filesystem;

TimeLog::TimeLog(Platform& platform, const Workspace& workspace) : platform_(platform), workspace_(workspace) {}

namespace {

std::optional<fs::path> logIn(const std::optional<fs::path>& folder) {
    if (!folder) return std::nullopt;
    return *folder / "00_ADMIN" / "time-tracking" / "corvant-hq-time-log.json";
}

void record(const std::optional<fs::path>& file, const Json& entry, double nowMs) {
    if (!file) return;
    std::error_code ec;
    const auto status = fs::status(*file, ec);
    if (ec && status.type() != fs::file_type::not_found) return;
    std::optional<std::string> old;
    if (fs::exists(status) && !(old = readFile(*file))) return;

    auto text = mergeTimeLog(old, entry, nowMs);
    if (!text) return;
    fs::create_directories(file->parent_path(), ec);
    if (!writeFileAtomically(*file, *text)) g_debug("time log not written");
}

}  // namespace

std::optional<fs::path> TimeLog::path() const { return logIn(workspace_.folderPath()); }

std::optional<Json> TimeLog::read() const {
    auto file = path();
    auto text = file ? readFile(*file) : std::nullopt;
    auto log = text ? readJson(*text) : std::nullopt;
    if (!log || !log->is_object()) return std::nullopt;
    return log;
}

// The log is shared and may sit on a stalled mount: read, merged and
// written off the main loop.
void TimeLog::append(const Json& entry) {
    platform_.loop().backgroundWrite([choice = workspace_.folderChoice(), entry,
                                      nowMs = platform_.clock().seconds() * 1000, recording = recording_] {
        std::lock_guard lock(*recording);
        record(logIn(choice.resolve()), entry, nowMs);
    });
}

std::string TimeLog::configJson() const {
    auto log = read();
    return writeJson(log ? timeConfig(*log) : Json::object()).value_or("null");
}

}  // namespace ostrel
