#pragma once
// A platform that only records: every call the core makes shows up in its
// fields and, for the calls whose order matters, in one shared event log.
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "fake/fake_activity.h"
#include "fake/fake_notices.h"
#include "fake/fake_shell.h"
#include "platform/platform.h"

namespace ostrel::fake {

using EventLog = std::vector<std::string>;

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// Creates the file (and its folders) with this text.
void writeText(const std::filesystem::path& file, const std::string& text);

// Stands still until a test moves it. Both clocks move together unless a
// test sets the wall clock alone.
class FakeClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return at; }
    std::chrono::milliseconds monotonic() const override { return mono; }
    std::string bootId() const override { return boot; }
    void setSeconds(double since1970) {
        at = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(since1970)));
    }
    void advance(std::chrono::milliseconds by) {
        at += by;
        mono += by;
    }

    // 2026-03-02 09:00:00 UTC: a weekday, far from any clock change.
    std::chrono::system_clock::time_point at{std::chrono::seconds(1772442000)};
    std::chrono::milliseconds mono{std::chrono::hours(5)};
    std::string boot = "a1b2c3d4-0000-4000-8000-000000000001";
};

// Says the machine sleeps or woke when a test says so.
class FakeSleepWatch final : public SleepWatch {
public:
    void observe(std::function<void(bool)> onChange) override { observer = std::move(onChange); }
    void change(bool asleep) const {
        if (observer) observer(asleep);
    }
    std::function<void(bool)> observer;
};

class FakeMainLoop final : public MainLoop {
public:
    struct Timer {
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> action;
        bool alive = true;
    };

    explicit FakeMainLoop(EventLog& log) : log_(log) {}

    std::unique_ptr<TimerHandle> every(std::chrono::milliseconds interval, std::function<void()> action) override;
    std::unique_ptr<TimerHandle> after(std::chrono::milliseconds delay, std::function<void()> action) override;
    void post(std::function<void()> work) override;
    void background(std::function<void()> work) override;
    void backgroundWrite(std::function<void()> work) override { background(std::move(work)); }
    void quit() override { ++quits; }

    // Every timer ever made, in the order made; destroyed ones stay, marked dead.
    const std::vector<std::shared_ptr<Timer>>& timers() const { return timers_; }
    // Fires one timer as the loop would; false when its handle is gone.
    bool fire(size_t index);
    // Fires every live timer with this interval; how many fired.
    int fireEvery(std::chrono::milliseconds interval);
    // Runs posted work, including work posted while running, until none is left.
    int runPosted();
    int runBackground();
    // Runs only the job queued last, as a pool may finish it before older ones; false when none waits.
    bool runNewestBackground();
    size_t pendingPosted() const;

    int quits = 0;

private:
    std::unique_ptr<TimerHandle> add(std::chrono::milliseconds interval, bool repeating, std::function<void()> action);

    EventLog& log_;
    std::vector<std::shared_ptr<Timer>> timers_;
    mutable std::mutex queueLock_;
    std::deque<std::function<void()>> posted_;
    std::deque<std::function<void()>> background_;
};

class FakeScreens final : public Screens {
public:
    explicit FakeScreens(EventLog& log) : log_(log) {}

    std::vector<Screen> screens() const override { return list; }
    std::optional<Screen> primaryScreen() const override;
    Point pointer() const override { return mouse; }
    void observeChanges(std::function<void()> onChange) override;

    // What the window system reports when the screens change.
    void change() const {
        if (observer) observer();
    }

    std::vector<Screen> list;
    std::optional<size_t> mainIndex = 0;
    Point mouse;
    std::function<void()> observer;

private:
    EventLog& log_;
};

// Holds any JSON value, so a test can store what a hand-edited file could hold.
class FakeSettings final : public Settings {
public:
    FakeSettings(std::filesystem::path support, std::filesystem::path resources)
        : support_(std::move(support)), resources_(std::move(resources)) {}

    std::optional<std::string> packageString(std::string_view key) const override;
    std::optional<std::string> userString(std::string_view key) const override;
    bool setUserString(std::string_view key, const std::string& value) override;
    std::filesystem::path dataPath() const override;
    std::filesystem::path resourcePath() const override { return resources_; }

    void setPackage(const std::string& key, Json value);
    void setUser(const std::string& key, Json value);

private:
    mutable std::mutex lock_;
    std::map<std::string, Json, std::less<>> info_;
    std::map<std::string, Json, std::less<>> defaults_;
    std::filesystem::path support_;
    std::filesystem::path resources_;
};

class FakeDesktop final : public Desktop {
public:
    explicit FakeDesktop(EventLog& log) : log_(log) {}
    bool openUri(const std::string& uri) override;
    void copyToClipboard(const std::string& text) override { copied.push_back(text); }

    std::vector<std::string> opened;  // every attempt, failed ones too
    std::vector<std::string> copied;
    bool openFails = false;

private:
    EventLog& log_;
};

class FakeWebView final : public WebView {
public:
    FakeWebView(WebViewConfig config, EventLog& log);

    void setBootScript(const std::string& source) override;
    void loadFile(const std::filesystem::path& file) override;
    void reloadFromOrigin() override;
    void evaluate(const std::string& script) override { evaluated.push_back(script); }
    // Ends at once, as WebKit does, reporting the end as asked for.
    bool endProcess() override;
    void pageBack() override;

    // What the page and the web process would report to the app.
    void postMessage(const std::string& body) const { events_.message(body); }
    void postNonText() const { events_.message(std::nullopt); }
    void terminateProcess(ProcessEnd why = ProcessEnd::Crashed) const { events_.processTerminated(why); }
    // The user at the picture endProcess left.
    void touchPicture(Touch how = Touch::Pressed) const { events_.touched(how); }
    NavigationPolicy navigate(const std::string& uri) const { return events_.decidePolicy(uri); }

    // The boot script in force: the one given at creation or the last one set.
    const std::string& bootScript() const { return bootScripts.back(); }

    std::vector<std::string> bootScripts;  // the creation one first
    std::vector<std::filesystem::path> loaded;
    int reloads = 0;
    std::vector<std::string> evaluated;
    bool picture = false;       // shown in the page's place
    bool nothingShown = false;  // endProcess finds nothing to take a picture of
    int ends = 0;

private:
    WebViewEvents events_;
    EventLog& log_;
};

class FakePanel final : public Panel {
public:
    FakePanel(WebView& content, const Rect& frame, EventLog& log) : content(&content), frame_(frame), log_(log) {}

    Rect frame() const override { return frame_; }
    double contentScale() const override { return scale; }
    void setFrame(const Rect& frame) override;
    void showWithoutFocus() override;
    void setClickShape(const ClickShape& shape) override;
    void takeKeyboard() override {
        log_.push_back("takeKeyboard");
        ++keyboardTakes;
    }
    void setLayer(PanelLayer to) override {
        log_.push_back(to == PanelLayer::AboveFullScreen ? "layer above full screen" : "layer above windows");
        layer = to;
    }
    void returnKeyboard() override { log_.push_back("returnKeyboard"); }
    void observePresence(std::function<void(PanelPresence)> changed) override { presenceChanged = std::move(changed); }

    WebView* content;
    // What the window system would say as the pointer or the keyboard comes and goes.
    std::function<void(PanelPresence)> presenceChanged;
    PanelLayer layer = PanelLayer::AboveWindows;
    double scale = 1;  // the desktop's text scale, as the web view zooms the page
    bool shown = false;
    std::vector<ClickShape> shapes;
    int keyboardTakes = 0;

private:
    Rect frame_;
    EventLog& log_;
};

class FakePlatform final : public Platform {
public:
    // Support and resource folders live in a fresh temporary folder.
    FakePlatform();

    MainLoop& loop() override { return mainLoop; }
    const Clock& clock() const override { return fakeClock; }
    Screens& screens() override { return screenList; }
    Settings& settings() override { return fakeSettings; }
    Desktop& desktop() override { return services; }
    HomeFolders homeFolders() const override { return home; }
    std::unique_ptr<WebView> makeWebView(WebViewConfig config) override;
    std::unique_ptr<Panel> makePanel(WebView& content, const Rect& frame) override;
    Menus& menus() override { return menuBar; }
    HotKeys& hotKeys() override { return keys; }
    Dialogs& dialogs() override { return modal; }
    Accessibility& accessibility() override { return access; }
    Activity& activity() override { return sensed; }
    BrowserTabs& browserTabs() override { return tabs; }
    Overlays& overlays() override { return overlayWindows; }
    Media& media() override { return players; }
    Speech& speech() override { return voice; }
    RemoteControl& remoteControl() override { return remote; }
    LoginStart& loginStart() override { return login; }
    SleepWatch& sleepWatch() override { return sleep; }
    Notifications& notifications() override { return notices; }
    DoNotDisturb& doNotDisturb() override { return quiet; }
    std::vector<std::string> languages() const override { return languageNames; }
    std::string setupNotice() const override { return notice; }
    std::string machineId() const override { return machine; }

    // Where the core's files go.
    std::filesystem::path dataPath() const { return temp / "support"; }
    std::filesystem::path resourcePath() const { return temp / "resources"; }
    std::filesystem::path stateFile() const { return dataPath() / "ostrel-state.json"; }

    TempDir temp;
    EventLog log;
    FakeClock fakeClock;
    FakeMainLoop mainLoop{log};
    FakeScreens screenList{log};
    FakeSettings fakeSettings;
    FakeDesktop services{log};
    // A home of the test's own; the folders themselves are made by the tests that need them.
    HomeFolders home{temp / "home" / "Desktop", temp / "home" / "Downloads", temp / "home" / "Documents"};
    FakeActivity sensed{log};
    FakeBrowserTabs tabs;
    FakeOverlays overlayWindows{log};
    FakeMedia players{log};
    FakeSpeech voice{log};
    // Owned by the app; null until it made them.
    FakeWebView* web = nullptr;
    FakePanel* panel = nullptr;
    std::optional<Rect> panelCreatedWith;
    FakeMenus menuBar;
    FakeHotKeys keys;
    FakeDialogs modal;
    FakeAccessibility access;
    FakeRemoteControl remote;
    FakeLoginStart login;
    FakeSleepWatch sleep;
    FakeNotifications notices;
    FakeDoNotDisturb quiet;
    std::vector<std::string> languageNames{"C"};
    std::string notice;  // what setupNotice() says
    std::string machine = "a1a1a1a1a1a1a1a1";
};

}  // namespace ostrel::fake
