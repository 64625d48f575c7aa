#pragma once
// An application object on the fake platform, launched on demand so a test
// can set up screens, settings and files first.
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "fake/fake_platform.h"

namespace ostrel::fake {

class AppTest : public ::testing::Test {
protected:
    void launch() { app.applicationDidFinishLaunching(); }

    // A page message as the page posts it: JSON text.
    void post(const Json& message) { platform.web->postMessage(message.dump()); }

    FakePlatform platform;
    AppDelegate app{platform};
};

}  // namespace ostrel::fake
