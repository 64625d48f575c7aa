// The time log shared with the workspace's other tools, and the part of it
// the page is given at boot.
#include <glib.h>

#include "app/app_delegate.h"
#include "platform/files.h"
#include "timelog/time_log_merge.h"

namespace ostrel {

namespace fs = std::filesystem;

std::optional<fs::path> AppDelegate::timeLogURL() const {
    auto folder = claudeFolder();
    if (!folder) return std::nullopt;
    return *folder / "00_ADMIN" / "time-tracking" / "corvant-hq-time-log.json";
}

std::optional<Json> AppDelegate::readTimeLog() const {
    auto file = timeLogURL();
    auto text = file ? readFile(*file) : std::nullopt;
    auto log = text ? readJson(*text) : std::nullopt;
    if (!log || !log->is_object()) return std::nullopt;
    return log;
}

// A log that is there but cannot be read is left alone: only a log known to
// be missing is started afresh.
void AppDelegate::appendTimeLog(const Json& entry) {
    auto file = timeLogURL();
    if (!file) return;
    std::error_code ec;
    const auto status = fs::status(*file, ec);
    if (ec && status.type() != fs::file_type::not_found) return;
    std::optional<std::string> old;
    if (fs::exists(status) && !(old = readFile(*file))) return;

    auto text = mergeTimeLog(old, entry, platform.clock().seconds() * 1000);
    if (!text) return;
    fs::create_directories(file->parent_path(), ec);
    if (!writeFileAtomically(*file, *text)) g_debug("time log not written");
}

std::optional<std::string> AppDelegate::timeCfgJSON() const {
    auto log = readTimeLog();
    return writeJson(log ? timeConfig(*log) : Json::object()).value_or("null");
}

}  // namespace ostrel
