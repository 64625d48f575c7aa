#include "fake/fake_activity.h"

#include <algorithm>

namespace ostrel::fake {
namespace {

class FakeScrollWatch final : public ScrollWatch {
public:
    explicit FakeScrollWatch(FakeActivity& owner) : owner_(owner) {}
    ~FakeScrollWatch() override { owner_.onScroll = nullptr; }

private:
    FakeActivity& owner_;
};

class FakeCover final : public Cover {
public:
    FakeCover(FakeOverlays& owner, Screen screen) : owner_(owner), screen_(screen) {}
    ~FakeCover() override {
        auto it = std::find(owner_.covers.begin(), owner_.covers.end(), screen_);
        if (it != owner_.covers.end()) owner_.covers.erase(it);
    }

private:
    FakeOverlays& owner_;
    Screen screen_;
};

}  // namespace

std::optional<RunningApp> FakeActivity::activeApplication() {
    ++frontReads;
    return front;
}

std::string FakeActivity::windowTitle(const RunningApp& app) {
    ++titleReads;
    auto it = titles.find(app.pid);
    return it == titles.end() ? "" : it->second;
}

std::unique_ptr<ScrollWatch> FakeActivity::watchScroll(std::function<void(double, double)> handler) {
    onScroll = std::move(handler);
    return std::make_unique<FakeScrollWatch>(*this);
}

void FakeActivity::minimize(const RunningApp& app) {
    log_.push_back("minimize " + app.name);
    minimized.push_back(app);
}

std::optional<BrowserTab> FakeBrowserTabs::activeTab(const RunningApp& browser, const std::string& windowTitle) {
    const std::string id = browser.appId.value_or("");
    reads.push_back(id);
    windowTitles.push_back(windowTitle);
    auto it = tabs.find(id);
    return it == tabs.end() ? std::nullopt : it->second;
}

std::unique_ptr<Cover> FakeOverlays::cover(const Screen& screen, Rgba colour) {
    log_.push_back("cover");
    covers.push_back(screen);
    coverColour = colour;
    return std::make_unique<FakeCover>(*this, screen);
}

void FakeOverlays::flash(const Screen& screen, Rgba colour, std::chrono::milliseconds fade) {
    log_.push_back("flash");
    flashes.push_back({screen, colour, fade});
}

}  // namespace ostrel::fake
