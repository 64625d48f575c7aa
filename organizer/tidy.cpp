#include "organizer/tidy.h"

#include <glib.h>

#include <algorithm>

#include "organizer/org_runner.h"

namespace ostrel {
namespace {

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

}  // namespace

Tidy::Tidy(MainLoop& loop, const Clock& clock, Desktop& desktop, HomeFolders home, std::string machineId,
           const Workspace& workspace, PageCalls& page)
    : loop_(loop),
      clock_(clock),
      desktop_(desktop),
      home_(std::move(home)),
      machineId_(std::move(machineId)),
      workspace_(workspace),
      page_(page) {}

// Even whether the workspace folder exists is asked off the main loop: it may sit on a stalled mount.
void Tidy::request(const std::string& op, const std::vector<std::string>& scopes) {
    // Undo may put back a run of any scope, and trusts only moves within one.
    static const std::vector<std::string> kEveryScope{"desktop", "downloads", "documents", "workspace"};
    MainLoop& loop = loop_;
    const Clock& clock = clock_;
    loop.background([op, keys = op == "undo" ? kEveryScope : scopes, home = home_, choice = workspace_.folderChoice(),
                     machine = machineId_, &loop, &clock, alive = std::weak_ptr<const bool>(alive_), this] {
        if (alive.expired()) return;
        const auto folder = choice.resolve();
        Json answer = orgAnswer(TidyRequest{op, orgScopes(keys, home, folder), folder, organizerIn(folder), machine},
                                clock);
        loop.post([answer = std::move(answer), alive, this] {
            if (!alive.expired()) page_.call("TAVIK.files", answer);
        });
    });
}

// Links are resolved first, so one placed in the organizer folder cannot lead anywhere else.
void Tidy::openReport(const std::string& path) {
    auto folder = workspace_.organizerPath();
    if (!folder || path.empty() || path.front() != '/') return;
    std::error_code targetError, folderError;
    const auto target = std::filesystem::weakly_canonical(path, targetError);
    const auto organizer = std::filesystem::weakly_canonical(*folder, folderError);
    if (targetError || folderError || !isWithin(target, organizer)) return;
    g_autofree char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri || !desktop_.openUri(uri)) g_debug("could not open %s", target.c_str());
}

}  // namespace ostrel
