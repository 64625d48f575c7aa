#include <gtest/gtest.h>

#include "activity/browsers.h"
#include "platform/linux/common/application_id.h"

namespace ostrel {
namespace {

TEST(BrowserEngineTest, KnownIdsInAnyCaseAndNothingElse) {
    using enum BrowserEngine;
    struct Case {
        const char* id;
        std::optional<BrowserEngine> engine;
    };
    for (const Case& c : {
             Case{"firefox", Gecko},
             Case{"Firefox-esr", Gecko},  // Debian's window class
             Case{"org.mozilla.firefox", Gecko},
             Case{"Google-chrome", Chromium},
             Case{"com.google.Chrome", Chromium},
             Case{"chromium", Chromium},
             Case{"Brave-browser", Chromium},
             Case{"org.gnome.Epiphany", WebKit},
             Case{"org.gnome.TextEditor", std::nullopt},
             Case{"Navigator", std::nullopt},  // Firefox's instance name, never its id
             Case{"", std::nullopt},
             Case{"firefox.desktop", std::nullopt},
         }) {
        EXPECT_EQ(browserEngine(c.id), c.engine) << c.id;
    }
}

struct IdCase {
    const char* name;
    std::optional<std::string> gtk, flatpak, instance, klass;
    std::optional<std::string> expected;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class ApplicationIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ApplicationIdTest, FollowsGtkThenFlatpakThenClassThenInstance) {
    const IdCase& c = GetParam();
    EXPECT_EQ(applicationId(c.gtk, c.flatpak, c.instance, c.klass), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ApplicationIdTest,
    ::testing::Values(
        IdCase{"GtkIdFirst", "org.gnome.Nautilus", "org.x.Flat", "nautilus", "Nautilus", "org.gnome.Nautilus"},
        IdCase{"FlatpakNext", std::nullopt, "org.mozilla.firefox", "firefox", "firefox", "org.mozilla.firefox"},
        IdCase{"EmptyGtkIdIsNone", "", std::nullopt, "xterm", "XTerm", "XTerm"},
        IdCase{"FirefoxByClassNotInstance", std::nullopt, std::nullopt, "Navigator", "firefox", "firefox"},
        IdCase{"ChromeByClass", std::nullopt, std::nullopt, "google-chrome", "Google-chrome", "Google-chrome"},
        IdCase{"InstanceWithoutClass", std::nullopt, std::nullopt, "xclock", std::nullopt, "xclock"},
        IdCase{"EmptyClassIsNone", std::nullopt, std::nullopt, "xclock", "", "xclock"},
        IdCase{"NothingIsNone", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The shell's match for a window becomes the id the browser table and the
// coach know; the shell names windows it matched to nothing "".
TEST(DesktopFileIdTest, DropsTheDesktopSuffixOnly) {
    struct Case {
        std::string shellId;
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             Case{"org.gnome.Calculator.desktop", "org.gnome.Calculator"},
             Case{"firefox-esr.desktop", "firefox-esr"},
             Case{"org.gnome.Calculator", "org.gnome.Calculator"},
             Case{"kde4-kate.desktop.desktop", "kde4-kate.desktop"},
             Case{".desktop", std::nullopt},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(desktopFileId(c.shellId), c.expected) << c.shellId;
    }
}

}  // namespace
}  // namespace ostrel
