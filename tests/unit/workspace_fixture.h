#pragma once
// An application object whose workspace folder is a fresh, empty folder.
#include "fake/app_fixture.h"

namespace ostrel::fake {

class WorkspaceTest : public AppTest {
protected:
    WorkspaceTest() {
        std::filesystem::create_directories(folder());
        platform.fakeSettings.setUser("claudeFolder", folder().string());
    }
    std::filesystem::path folder() const { return platform.temp / "hq"; }
    // A page message, from a page that is up.
    void postFromPage(const Json& message) {
        if (!platform.web) launch();
        post(message);
    }
};

}  // namespace ostrel::fake
