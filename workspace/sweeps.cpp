// Inbox sweep notices: the newest sweep another tool left in the organizer
// folder goes to the page once per page load, and again when a newer appears.
#include <algorithm>
#include <vector>

#include "app/app_delegate.h"
#include "platform/files.h"

namespace ostrel {
namespace {

constexpr std::string_view kSweepPrefix = "inbox-sweep-";
constexpr std::string_view kSweepSuffix = ".json";
constexpr const char* kLastSweepSeen = "lastSweepSeen";

bool isSweepName(const std::string& name) {
    return name.size() >= kSweepPrefix.size() + kSweepSuffix.size() && name.starts_with(kSweepPrefix) &&
           name.ends_with(kSweepSuffix);
}

std::optional<std::string> newestSweepName(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> newest;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (isSweepName(name) && (!newest || *newest < name)) newest = std::move(name);
    }
    return newest;
}

}  // namespace

void AppDelegate::checkSweeps() {
    auto folder = orgDir();
    if (!folder) return;
    auto name = newestSweepName(*folder);
    if (!name) return;
    auto text = readFile(*folder / *name);
    auto sweep = text ? readJson(*text) : std::nullopt;
    if (!sweep) return;

    const auto previous = platform.settings().defaultString(kLastSweepSeen);
    bool isNew = false;
    if (previous == name) {
        if (sweepSent) return;
    } else {
        platform.settings().setDefaultString(kLastSweepSeen, *name);
        isNew = previous.has_value();
    }
    // Marked before sending, so a failed send is not retried under the same name.
    sweepSent = true;
    auto json = writeJson(*sweep);
    if (!json) return;
    evaluate("window.TAVIK&&TAVIK.sweep(" + *json + "," + (isNew ? "true" : "false") + ")");
}

}  // namespace ostrel
