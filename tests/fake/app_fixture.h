#pragma once
// The application on the fake platform, started on demand so a test can set
// up screens, settings and files first.
#include <gtest/gtest.h>

#include "app/app.h"
#include "fake/fake_platform.h"

namespace ostrel::fake {

class AppTest : public ::testing::Test {
protected:
    void launch() { app.start(); }

    // A page message as the page posts it: JSON text.
    void post(const Json& message) { platform.web->postMessage(message.dump()); }

    FakePlatform platform;
    App app{platform};
};

}  // namespace ostrel::fake
