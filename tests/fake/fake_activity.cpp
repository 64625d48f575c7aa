#include "fake/fake_activity.h"

#include <algorithm>

namespace ostrel::fake {
namespace {

class FakeScrollMonitor final : public ScrollMonitor {
public:
    explicit FakeScrollMonitor(FakeActivity& owner) : owner_(owner) {}
    ~FakeScrollMonitor() override { owner_.onScroll = nullptr; }

private:
    FakeActivity& owner_;
};

class FakeScript final : public TabScript {
public:
    FakeScript(FakeTabScripting& owner, std::string source) : owner_(owner), source_(std::move(source)) {}
    std::optional<std::string> run() override {
        owner_.ran.push_back(source_);
        auto it = owner_.answers.find(source_);
        return it == owner_.answers.end() ? std::nullopt : it->second;
    }

private:
    FakeTabScripting& owner_;
    std::string source_;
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

std::optional<RunningApp> FakeActivity::frontmostApplication() {
    ++frontReads;
    return front;
}

std::string FakeActivity::focusedTitle(const RunningApp& app) {
    ++titleReads;
    auto it = titles.find(app.pid);
    return it == titles.end() ? "" : it->second;
}

std::unique_ptr<ScrollMonitor> FakeActivity::monitorScroll(std::function<void(double, double)> handler) {
    onScroll = std::move(handler);
    return std::make_unique<FakeScrollMonitor>(*this);
}

void FakeActivity::hide(const RunningApp& app) {
    log_.push_back("hide " + app.name);
    hidden.push_back(app);
}

std::unique_ptr<TabScript> FakeTabScripting::prepare(const std::string& source) {
    prepared.push_back(source);
    if (refusePrepare) return nullptr;
    return std::make_unique<FakeScript>(*this, source);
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
