#include "fake/fake_platform.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace ostrel::fake {
namespace {

class FakeTimerHandle final : public TimerHandle {
public:
    explicit FakeTimerHandle(std::weak_ptr<FakeMainLoop::Timer> timer) : timer_(std::move(timer)) {}
    ~FakeTimerHandle() override {
        if (auto t = timer_.lock()) t->alive = false;
    }

private:
    std::weak_ptr<FakeMainLoop::Timer> timer_;
};

std::string millis(std::chrono::milliseconds ms) { return std::to_string(ms.count()); }

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // Canonical, so paths the core resolves compare equal to the ones a test builds.
    path_ = std::filesystem::canonical(tmpl);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// FakeMainLoop

std::unique_ptr<TimerHandle> FakeMainLoop::add(std::chrono::milliseconds interval, bool repeating,
                                               std::function<void()> action) {
    auto timer = std::make_shared<Timer>(Timer{interval, repeating, std::move(action)});
    timers_.push_back(timer);
    return std::make_unique<FakeTimerHandle>(timer);
}

std::unique_ptr<TimerHandle> FakeMainLoop::every(std::chrono::milliseconds interval, std::function<void()> action) {
    log_.push_back("every " + millis(interval));
    return add(interval, true, std::move(action));
}

std::unique_ptr<TimerHandle> FakeMainLoop::after(std::chrono::milliseconds delay, std::function<void()> action) {
    log_.push_back("after " + millis(delay));
    return add(delay, false, std::move(action));
}

void FakeMainLoop::post(std::function<void()> work) {
    std::lock_guard lock(queueLock_);
    posted_.push_back(std::move(work));
}

void FakeMainLoop::background(std::function<void()> work) {
    std::lock_guard lock(queueLock_);
    background_.push_back(std::move(work));
}

bool FakeMainLoop::fire(size_t index) {
    const auto timer = timers_.at(index);
    if (!timer->alive) return false;
    if (!timer->repeating) timer->alive = false;
    timer->action();
    return true;
}

int FakeMainLoop::fireEvery(std::chrono::milliseconds interval) {
    int fired = 0;
    for (size_t i = 0; i < timers_.size(); ++i) {
        if (timers_[i]->interval == interval && fire(i)) ++fired;
    }
    return fired;
}

namespace {

int drain(std::mutex& lock, std::deque<std::function<void()>>& queue) {
    int ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard guard(lock);
            if (queue.empty()) return ran;
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
        ++ran;
    }
}

}  // namespace

int FakeMainLoop::runPosted() { return drain(queueLock_, posted_); }

int FakeMainLoop::runBackground() { return drain(queueLock_, background_); }

bool FakeMainLoop::runNewestBackground() {
    std::function<void()> job;
    {
        std::lock_guard lock(queueLock_);
        if (background_.empty()) return false;
        job = std::move(background_.back());
        background_.pop_back();
    }
    job();
    return true;
}

size_t FakeMainLoop::pendingPosted() const {
    std::lock_guard lock(queueLock_);
    return posted_.size();
}

// FakeScreens

std::optional<Screen> FakeScreens::primaryScreen() const {
    if (!mainIndex || *mainIndex >= list.size()) return std::nullopt;
    return list[*mainIndex];
}

void FakeScreens::observeChanges(std::function<void()> onChange) {
    log_.push_back("observeChanges");
    observer = std::move(onChange);
}

// FakeSettings

namespace {

std::optional<std::string> textIn(const std::map<std::string, Json, std::less<>>& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

}  // namespace

std::optional<std::string> FakeSettings::packageString(std::string_view key) const {
    std::lock_guard guard(lock_);
    return textIn(info_, key);
}

std::optional<std::string> FakeSettings::userString(std::string_view key) const {
    std::lock_guard guard(lock_);
    return textIn(defaults_, key);
}

bool FakeSettings::setUserString(std::string_view key, const std::string& value) {
    std::lock_guard guard(lock_);
    defaults_[std::string(key)] = value;
    return true;
}

std::filesystem::path FakeSettings::dataPath() const {
    std::error_code ec;
    std::filesystem::create_directories(support_, ec);
    return support_;
}

void FakeSettings::setPackage(const std::string& key, Json value) {
    std::lock_guard guard(lock_);
    info_[key] = std::move(value);
}

void FakeSettings::setUser(const std::string& key, Json value) {
    std::lock_guard guard(lock_);
    defaults_[key] = std::move(value);
}

// FakeDesktop

bool FakeDesktop::openUri(const std::string& uri) {
    log_.push_back("openUri " + uri);
    opened.push_back(uri);
    return !openFails;
}

// FakeWebView

FakeWebView::FakeWebView(WebViewConfig config, EventLog& log)
    : bootScripts{std::move(config.bootScript)}, events_(std::move(config.events)), log_(log) {}

void FakeWebView::setBootScript(const std::string& source) {
    log_.push_back("setBootScript");
    bootScripts.push_back(source);
}

void FakeWebView::loadFile(const std::filesystem::path& file) {
    log_.push_back("loadFile " + file.filename().string());
    loaded.push_back(file);
}

void FakeWebView::reloadFromOrigin() {
    log_.push_back("reloadFromOrigin");
    ++reloads;
}

bool FakeWebView::endProcess() {
    if (nothingShown) return false;
    log_.push_back("endProcess");
    picture = true;
    ++ends;
    events_.processTerminated(ProcessEnd::Ended);
    return true;
}

void FakeWebView::pageBack() {
    log_.push_back("pageBack");
    picture = false;
}

// FakePanel

void FakePanel::setFrame(const Rect& frame) {
    log_.push_back("setFrame");
    frame_ = frame;
}

void FakePanel::showWithoutFocus() {
    log_.push_back("showWithoutFocus");
    shown = true;
}

void FakePanel::setClickShape(const ClickShape& shape) {
    log_.push_back("setClickShape");
    shapes.push_back(shape);
}

// FakePlatform

FakePlatform::FakePlatform() : fakeSettings(temp / "support", temp / "resources") {
    std::filesystem::create_directories(resourcePath());
    // One ordinary monitor, so launch has somewhere to put the panel.
    screenList.list = {Screen{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}}};
}

std::unique_ptr<WebView> FakePlatform::makeWebView(WebViewConfig config) {
    log.push_back("makeWebView");
    auto view = std::make_unique<FakeWebView>(std::move(config), log);
    web = view.get();
    return view;
}

std::unique_ptr<Panel> FakePlatform::makePanel(WebView& content, const Rect& frame) {
    log.push_back("makePanel");
    panelCreatedWith = frame;
    auto made = std::make_unique<FakePanel>(content, frame, log);
    panel = made.get();
    return made;
}

}  // namespace ostrel::fake
