#include "timelog/time_log.h"

#include <glib.h>

#include "platform/files.h"
#include "timelog/time_log_merge.h"

namespace ostrel {

namespace fs = std::filesystem;

TimeLog::TimeLog(Platform& platform, const Workspace& workspace) : platform_(platform), workspace_(workspace) {}

std::optional<fs::path> TimeLog::path() const {
    auto folder = workspace_.folderPath();
    if (!folder) return std::nullopt;
    return *folder / "00_ADMIN" / "time-tracking" / "corvant-hq-time-log.json";
}

std::optional<Json> TimeLog::read() const {
    auto file = path();
    auto text = file ? readFile(*file) : std::nullopt;
    auto log = text ? readJson(*text) : std::nullopt;
    if (!log || !log->is_object()) return std::nullopt;
    return log;
}

void TimeLog::append(const Json& entry) {
    auto file = path();
    if (!file) return;
    std::error_code ec;
    const auto status = fs::status(*file, ec);
    if (ec && status.type() != fs::file_type::not_found) return;
    std::optional<std::string> old;
    if (fs::exists(status) && !(old = readFile(*file))) return;

    auto text = mergeTimeLog(old, entry, platform_.clock().seconds() * 1000);
    if (!text) return;
    fs::create_directories(file->parent_path(), ec);
    if (!writeFileAtomically(*file, *text)) g_debug("time log not written");
}

std::string TimeLog::configJson() const {
    auto log = read();
    return writeJson(log ? timeConfig(*log) : Json::object()).value_or("null");
}

}  // namespace ostrel
