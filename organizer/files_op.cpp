// The page's tidy requests: resolved here, carried out on a background
// thread, answered on the main loop.
#include "app/app_delegate.h"
#include "organizer/org_runner.h"

namespace ostrel {

void AppDelegate::filesOp(const std::string& op, const std::vector<std::string>& scopes) {
    const auto workspace = claudeFolder();
    TidyRequest request{op, orgScopes(scopes, platform.homeFolders(), workspace), workspace, orgDir()};
    MainLoop& loop = platform.loop();
    const Clock& clock = platform.clock();
    loop.background([request = std::move(request), &loop, &clock, alive = std::weak_ptr<const bool>(tidyAlive), this] {
        if (alive.expired()) return;
        Json answer = orgAnswer(request, clock);
        loop.post([answer = std::move(answer), alive, this] {
            if (!alive.expired()) callJS("TAVIK.files", answer);
        });
    });
}

}  // namespace ostrel
