#pragma once
// The one application object: it owns every window, timer and piece of state
// for the life of the process. Each subsystem is a set of its methods, kept
// in the folder of that subsystem.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_messages.h"
#include "platform/json.h"
#include "platform/platform.h"

namespace ostrel {

inline constexpr const char* kTitle = "Ostrel";
inline constexpr const char* kAppId = "org.ostrel.Ostrel";
inline constexpr double kPanelW = 440.0;
inline constexpr double kPanelH = 740.0;
inline constexpr uint32_t kHotKeyBlock = 1;
inline constexpr uint32_t kHotKeySpace = 2;

class AppDelegate {
public:
    explicit AppDelegate(Platform& platform);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    ~AppDelegate();

    // Launch: creates the web view and the panel, loads the page and starts the timers.
    void applicationDidFinishLaunching();

    // Page bridge.
    void userContentController(const std::optional<std::string>& body);
    void handle(const PageMessage& message);
    void reloadPage();
    void webViewWebContentProcessDidTerminate();
    NavigationPolicy decidePolicy(const std::string& uri);
    void callJS(const std::string& fn, const Json& arg);
    void evaluate(const std::string& script);
    std::filesystem::path supportDir() const;
    std::filesystem::path stateURL() const;
    std::optional<std::filesystem::path> pageURL() const;
    std::string bootScript() const;

    // Companion panel.
    void placePanel();
    std::optional<Screen> targetScreen() const;
    void updateClickThrough();

    // Workspace.
    std::optional<std::filesystem::path> claudeFolder() const;
    std::optional<std::filesystem::path> orgDir() const;

    // Owned by the menus, hot keys, sensing, enforcement, workspace data,
    // time log and organizer. Each is a hook until its subsystem lands.
    void buildMainMenu();
    void setupStatusItem();
    void refreshStatusTitle();
    void setupHotKeys();
    void setSpaceHotKey(bool on);
    // Menus: what they hold, and what choosing an item does.
    static std::vector<MenuItem> statusMenu();
    static std::vector<Menu> mainMenu();
    std::string statusTitle() const;
    void perform(const MenuItem& item);
    void menuCommand(const MenuItem& item);
    void chooseFolder();
    void askAccessibility();
    // Hot keys: a press, on the main loop, by its id.
    void hotKey(uint32_t id);
    void startScrollMonitor();
    void pushActivity();
    void setTakeover(bool on, bool hide);
    void setWhack(bool on);
    void flashScreens();
    void say(const std::string& text);
    std::optional<std::string> hqJSON() const;
    void refreshHQ();
    void noteHQDone(const std::string& id, const std::string& title);
    void checkSweeps();
    void appendTimeLog(const Json& entry);
    std::optional<std::string> timeCfgJSON() const;
    std::optional<std::filesystem::path> timeLogURL() const;
    std::optional<Json> readTimeLog() const;
    void filesOp(const std::string& op, const std::vector<std::string>& scopes);

    // Activity sensing.
    void scrolled(double dx, double dy);
    double idleSeconds();
    std::optional<std::pair<std::string, std::string>> browserInfo(const std::string& bundle, const std::string& kind);
    std::string axTitle(const RunningApp& app);
    // Application id to browser kind: "safari" and "chrome" answer tab
    // scripts, "title" browsers show only their window title.
    static const std::map<std::string, std::string> browsers;

    // Focus enforcement.
    void pauseMedia(const std::optional<RunningApp>& app);
    bool takingOver() const { return takeover; }
    bool inWhackMode() const { return whacking; }

    // Read by the tests and by the subsystems that own them.
    const std::vector<Rect>& hits() const { return hitRects; }
    const std::string& currentCorner() const { return corner; }
    bool session() const { return inSession; }
    bool isHidden() const { return hidden; }
    bool spaceArmed() const { return hkSpace != nullptr; }

private:
    void startTimers();
    std::unique_ptr<HotKey> registerHotKey(uint32_t keyCode, uint32_t modifiers, uint32_t id);
    void saveState(const Json& state);
    void openAddress(const std::string& url);
    void openOrganizerFile(const std::string& path);
    void loadPage();
    Json sampleOf(const RunningApp& app, const std::string& url, const std::string& title, double now);
    int scrollStreak(double now) const;
    bool isOwn(const std::optional<std::string>& bundle) const;
    void readTitle(const RunningApp& app, bool changed, double now);
    void startTakeover(bool hide);
    void endTakeover();
    void hideLater(const RunningApp& app);
    void spreadPanel(const std::optional<Screen>& screen, ClickMode clicks);
    void restorePanel(const Rect& frame);

    Platform& platform;

    std::unique_ptr<Panel> panel;
    std::unique_ptr<WebView> web;
    std::vector<Rect> hitRects;
    std::optional<ClickShape> lastClick;  // the shape last given to the panel
    bool takeover = false;
    bool whacking = false;
    bool sweepSent = false;
    std::unique_ptr<TimerHandle> sweepTimer;
    std::string corner = "br";
    bool inSession = false;
    bool hidden = false;
    std::unique_ptr<TimerHandle> activityTimer;
    std::unique_ptr<TimerHandle> mouseTimer;
    std::unique_ptr<TimerHandle> hqTimer;
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<HotKey> hkBlock;
    std::unique_ptr<HotKey> hkSpace;
    // Tidy work on other threads checks this before it answers.
    std::shared_ptr<const bool> tidyAlive = std::make_shared<const bool>(true);

    // Activity sensing.
    std::optional<RunningApp> lastForeign;
    std::string lastURL;
    std::string lastTitle;
    double lastBrowserCheck = 0;
    double lastScroll = 0;
    double scrollStart = 0;
    std::unique_ptr<ScrollMonitor> scrollMonitor;
    bool sampling = true;
    std::map<std::string, std::unique_ptr<TabScript>> scriptCache;

    // Focus enforcement.
    Rect savedFrame;
    Rect whackFrame;
    std::vector<std::unique_ptr<Cover>> covers;
    // Hide requests are never cancelled, a takeover's end included; they stay until the app goes.
    std::vector<std::unique_ptr<TimerHandle>> hideRequests;
};

}  // namespace ostrel
