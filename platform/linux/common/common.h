#pragma once
// What every Linux desktop session shares behind the platform interfaces:
// GTK 3 and WebKitGTK, the session bus, the accessibility bus, the desktop's
// entries and the process's own environment.
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/file_settings.h"
#include "platform/linux/common/gobject_ptr.h"
#include "platform/linux/common/session.h"
#include "platform/platform.h"

typedef struct _WebKitWebView WebKitWebView;

namespace ostrel::linux_desktop {

std::unique_ptr<MainLoop> makeMainLoop();
std::unique_ptr<Screens> makeScreens();
std::unique_ptr<Desktop> makeDesktop();
std::unique_ptr<WebView> makeWebView(WebViewConfig config);
// The page's place in a panel: the widget the panel holds.
GtkWidget* widgetOf(WebView& view);
// The web view in the page's place, or none while the page is away.
WebKitWebView* webViewIn(GtkWidget* content);
// Opaque on black, drawn without compositing, or transparent and composited
// (XPanel::followWithThePage says when); a change starts a new web process.
void drawPageOpaque(GtkWidget* content, bool opaque);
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
std::unique_ptr<Media> makeMedia();
// Notifications through org.freedesktop.Notifications on the session bus.
std::unique_ptr<Notifications> makeNotifications();
// The switch of the notification server that runs, asked once, briefly.
std::unique_ptr<DoNotDisturb> makeDoNotDisturb();
std::unique_ptr<Speech> makeSpeech();
// News of sleep and wake from logind on the system bus.
std::unique_ptr<SleepWatch> makeSleepWatch();

// The tray and the main menu; the shortcuts go to the window holding the page.
std::unique_ptr<Menus> makeMenus(const std::filesystem::path& iconDir);
void attachShortcuts(Menus& menus, GtkWidget* page);
std::unique_ptr<Dialogs> makeDialogs();
// GNOME keeps the switch in its own settings, on Wayland and on X11.
std::unique_ptr<Accessibility> makeAccessibility(Session session);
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

}  // namespace ostrel::linux_desktop
