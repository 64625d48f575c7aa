#pragma once
// The Linux desktop behind the platform interfaces: GTK 3 and WebKitGTK on X11.
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/file_settings.h"
#include "platform/linux/gnome/shell_link.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/session.h"
#include "platform/linux/x_connection.h"
#include "platform/platform.h"

namespace ostrel::linux_desktop {

std::unique_ptr<MainLoop> makeMainLoop();
std::unique_ptr<Screens> makeScreens();
std::unique_ptr<Desktop> makeDesktop();
std::unique_ptr<WebView> makeWebView(WebViewConfig config);
GtkWidget* widgetOf(WebView& view);
// How many of the panel's own (GDK logical) pixels a CSS pixel of the page
// takes: WebKit zooms the whole page by the desktop's text scale.
double contentScale(GtkWidget* content);
// A rectangle the page reports, in CSS pixels, in the panel's own pixels.
Rect inPanelPixels(GtkWidget* content, const Rect& css);
// Picks how the web view draws, before GTK or WebKit start: on a machine
// without a GPU, painting on the CPU rather than GL through llvmpipe.
void chooseWebRendering();
// Gives a window an alpha channel where the screen has one, painted by its owner.
void makeTransparent(GtkWidget* window);
// Clears the window to transparent before its child draws.
void clearOnDraw(GtkWidget* window);
// Follows the pointer onto a panel's window and off it (where the window
// takes clicks: its input shape decides) and the keyboard into it and out.
class PresenceWatch {
public:
    explicit PresenceWatch(GtkWidget* window);
    ~PresenceWatch();
    PresenceWatch(const PresenceWatch&) = delete;
    PresenceWatch& operator=(const PresenceWatch&) = delete;
    void observe(std::function<void(PanelPresence)> changed) { changed_ = std::move(changed); }

private:
    static constexpr guint kSettle = 300;  // ms a departure must last to count

    static gboolean crossed(GtkWidget*, GdkEventCrossing* event, PresenceWatch* self);
    static void focusChanged(GObject*, GParamSpec*, PresenceWatch* self);
    static gboolean settled(gpointer data);
    void update(PanelPresence now);
    void tell();

    GtkWidget* window_;
    PanelPresence now_;   // as the window system last said
    PanelPresence told_;  // as last told
    guint settle_ = 0;    // the wait before a departure is told
    std::function<void(PanelPresence)> changed_;
};
// What is left of a flash started at `start` (monotonic µs) that fades over `fade`: 1 to 0, then below.
double fadeLeft(gint64 start, std::chrono::milliseconds fade);
// `restUnmanaged`: out of the window manager's hands while the panel rests
// without the keyboard, so that it stays above full-screen windows.
// `shapeEachFrame`, when given and true, gives the click shape to mutter anew
// with every frame the panel draws (see GtkPanel::reshape).
std::unique_ptr<Panel> makePanel(GtkWidget* content, const Rect& frame, bool restUnmanaged,
                                 std::function<bool()> shapeEachFrame = {});
// Reads nothing without an X connection.
std::unique_ptr<Activity> makeActivity(XConnection* x);
// The Flatpak id of a sandboxed process; none for one outside a sandbox.
std::optional<std::string> flatpakId(int pid);
// GIO opens desktop entries with a plain open, which a FIFO named like one
// holds forever: false, with a debug line, while one sits among them.
bool desktopEntriesReadable();
// The name the application's desktop entry gives it: the entry named after
// its id, else the one whose StartupWMClass is its window class or instance.
std::optional<std::string> desktopName(const std::string& id, const std::optional<std::string>& klass,
                                       const std::optional<std::string>& instance);
// Reads the front tab on the accessibility bus; where a browser answers
// nothing, none, and the window title stands in.
std::unique_ptr<BrowserTabs> makeBrowserTabs();
std::unique_ptr<Overlays> makeOverlays();
std::unique_ptr<Media> makeMedia();
// Notifications through org.freedesktop.Notifications on the session bus.
std::unique_ptr<Notifications> makeNotifications();
// The switch of the notification server that runs, asked once, briefly.
std::unique_ptr<DoNotDisturb> makeDoNotDisturb();

// Wayland compositors with wlr-layer-shell (KWin, wlroots): the panel, covers
// and flashes as overlay-layer surfaces.
bool layerShellAvailable();
std::unique_ptr<Panel> makeLayerShellPanel(GtkWidget* content, const Rect& frame);
std::unique_ptr<Overlays> makeLayerShellOverlays();
// The window in front from the foreign-toplevel list, hiding through sway's IPC.
std::unique_ptr<Activity> makeWlrootsActivity();
// The window in front from a script loaded into KWin, which also minimises.
std::unique_ptr<Activity> makeKwinActivity(const std::filesystem::path& scriptDir);
// Hot keys registered with KDE's global shortcut service.
std::unique_ptr<HotKeys> makeKdeHotKeys();
std::unique_ptr<Speech> makeSpeech();
// News of sleep and wake from logind on the system bus.
std::unique_ptr<SleepWatch> makeSleepWatch();

// The tray and the main menu; the shortcuts go to the window holding the web view.
std::unique_ptr<Menus> makeMenus(const std::filesystem::path& iconDir);
void attachShortcuts(Menus& menus, GtkWidget* webView);
// Hot keys on the private X connection; without one, every registration fails.
std::unique_ptr<HotKeys> makeHotKeys(XConnection* x);
std::unique_ptr<Dialogs> makeDialogs();
std::unique_ptr<Accessibility> makeAccessibility();
// Finds the accessibility bus once for GTK and WebKit, before either asks:
// both ask the session bus and wait for long. Where nothing answers in
// time, they are given an address that fails at once.
void findAccessibilityBus(bool x11);

// Where settings and the bundled page live (XDG folders, OSTREL_INFO).
SettingsPaths settingsPaths();
// Where the host's translations are: share/locale/<lang>/LC_MESSAGES/ostrel.mo.
std::filesystem::path localeFolder();
// Adds the system's data folders to an XDG_DATA_DIRS that leaves them out.
void keepSystemDataDirs();

// Starting at login, through the user's autostart folder.
std::unique_ptr<LoginStart> makeLoginStart();
std::filesystem::path autostartEntryPath();

// The session bus, a reference of its own, or null when it did not answer
// within a few seconds (the reason logged once).
GDBusConnection* sessionBus();
// A bus address where no one listens: a connection to it fails at once.
constexpr const char* kNowhere = "unix:path=/dev/null";
// Sets a variable for this process and the helpers it starts, and
// remembers the user's own value for the applications it launches.
void setForThisProcess(const char* variable, const char* value);
void launchWithUsersEnvironment(GAppLaunchContext* context);
// Owns the app's name on the session bus; false when another Ostrel holds it.
bool claimSingleInstance();
// Takes actions for the running Ostrel on the session bus.
std::unique_ptr<RemoteControl> makeRemoteControl();
// Asks the running Ostrel to act; false with the reason when none answers.
bool sendRemoteAction(const std::string& action, std::string& error);

class LinuxPlatform final : public Platform {
public:
    // The facilities of this session; X11 ones where it has none of its own.
    // The remote control is made before the one-instance check, when the app
    // makes it; otherwise here.
    explicit LinuxPlatform(Session session = Session::X11, std::unique_ptr<RemoteControl> remote = nullptr);
    Session session() const { return session_; }
    MainLoop& loop() override { return *loop_; }
    const Clock& clock() const override { return clock_; }
    Screens& screens() override { return *screens_; }
    Settings& settings() override { return settings_; }
    Desktop& desktop() override { return *desktop_; }
    HomeFolders homeFolders() const override { return xdgHomeFolders(); }
    std::unique_ptr<WebView> makeWebView(WebViewConfig config) override;
    std::unique_ptr<Panel> makePanel(WebView& content, const Rect& frame) override;
    Menus& menus() override { return *menus_; }
    HotKeys& hotKeys() override { return *hotKeys_; }
    Dialogs& dialogs() override { return *dialogs_; }
    Accessibility& accessibility() override { return *accessibility_; }
    Activity& activity() override { return *activity_; }
    BrowserTabs& browserTabs() override { return *browserTabs_; }
    Overlays& overlays() override { return *overlays_; }
    Media& media() override { return *media_; }
    Speech& speech() override { return *speech_; }
    RemoteControl& remoteControl() override { return *remote_; }
    LoginStart& loginStart() override { return *loginStart_; }
    SleepWatch& sleepWatch() override { return *sleepWatch_; }
    Notifications& notifications() override { return *notifications_; }
    DoNotDisturb& doNotDisturb() override { return *doNotDisturb_; }
    std::vector<std::string> languages() const override;
    std::string machineId() const override { return machineId_; }
    std::string setupNotice() const override;

private:
    Session session_;
    SystemClock clock_;
    std::unique_ptr<MainLoop> loop_;
    // Shared by the hot keys and the activity readers; null without X.
    std::unique_ptr<XConnection> x_;
    // GNOME's Wayland session only: Ostrel's shell extension, behind the hot keys, activity and panel.
    std::unique_ptr<ShellLink> shell_;
    std::unique_ptr<Screens> screens_;
    FileSettings settings_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<Activity> activity_;
    std::unique_ptr<BrowserTabs> browserTabs_;
    std::unique_ptr<Overlays> overlays_;
    std::unique_ptr<Media> media_;
    // Connects at once, so the first line is spoken without the daemon's start-up delay.
    std::unique_ptr<Speech> speech_;
    std::unique_ptr<RemoteControl> remote_;
    std::unique_ptr<LoginStart> loginStart_;
    std::unique_ptr<SleepWatch> sleepWatch_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<DoNotDisturb> doNotDisturb_;
    std::string machineId_;
};

}  // namespace ostrel::linux_desktop
