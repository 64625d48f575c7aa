// The application in front on KDE Plasma's Wayland session. KWin shows no
// client the others' windows, but it runs scripts: a bundled one is loaded
// at start and reports the active window back over the session bus, and a
// one-line script written on the spot minimises an application.
//
// Any process on the session bus can call the object the script reports to,
// and what it reports decides what a takeover hides; so a report counts only
// when it comes from the connection that owns org.kde.KWin, which is the one
// KWin's scripts call from. The owner is followed with a name watch.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/linux/kde/kde.h"
#include "platform/linux/wayland/wayland_session.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";
constexpr const char* kScriptName = "ostrel-activity";
constexpr const char* kPath = "/org/ostrel/Ostrel/KWin";
constexpr const char* kInterfaceXml =
    "<node><interface name='org.ostrel.KWinWindows'><method name='Activated'>"
    "<arg type='s' name='caption' direction='in'/><arg type='s' name='resourceClass' direction='in'/>"
    "<arg type='s' name='desktopFileName' direction='in'/><arg type='s' name='pid' direction='in'/>"
    "<arg type='s' name='internalId' direction='in'/></method></interface></node>";
constexpr guint kMinimiseScriptLife = 5;  // seconds KWin gets to read and run it
constexpr std::size_t kWindowsKept = 256;

GVariant* callKwin(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* args) {
    g_autoptr(GError) error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kKwin, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr, &error);
    if (!reply) g_debug("KWin %s: %s", method, error->message);
    return reply;
}

void unloadScript(GDBusConnection* bus, const std::string& name) {
    g_autoptr(GVariant)
        reply = callKwin(bus, "/Scripting", kScripting, "unloadScript", g_variant_new("(s)", name.c_str()));
}

// A script's object path differs between KWin versions, and KWin reuses the
// ids of unloaded scripts, so a path can name another script; "start" runs
// every loaded script not yet running, ours among them.
bool loadAndRun(GDBusConnection* bus, const std::string& file, const std::string& name) {
    unloadScript(bus, name);  // left behind by an Ostrel that did not exit cleanly
    g_autoptr(GVariant) loaded = callKwin(bus, "/Scripting", kScripting, "loadScript",
                                          g_variant_new("(ss)", file.c_str(), name.c_str()));
    if (!loaded) return false;
    gint32 id = -1;
    g_variant_get(loaded, "(i)", &id);
    if (id < 0) return false;
    g_autoptr(GVariant) started = callKwin(bus, "/Scripting", kScripting, "start", nullptr);
    return started != nullptr;
}

// A temporary script, gone from KWin and from the disk when dropped.
struct MinimiseScript {
    GDBusConnection* bus;
    std::string name, file;
    guint timer = 0;
    ~MinimiseScript() {
        if (timer) g_source_remove(timer);
        unloadScript(bus, name);
        g_unlink(file.c_str());
    }
};

class NoScroll final : public ScrollWatch {};

class KwinActivity final : public Activity {
public:
    KwinActivity(GDBusConnection* bus, const std::filesystem::path& scriptDir) : bus_(bus), idle_(WaylandIdle::open()) {
        if (idle_) idle_->onResumed([this] { changes_.notify(); });
        // Watched before the script is loaded: the bus answers the watch
        // before the script can make its first report.
        kwinWatch_ = g_bus_watch_name_on_connection(bus_, kKwin, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                    &KwinActivity::kwinAppeared, &KwinActivity::kwinVanished, this,
                                                    nullptr);
        g_autoptr(GError) error = nullptr;
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&KwinActivity::called, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(bus_, kPath, node->interfaces[0], &vtable, this, nullptr,
                                                          &error);
        if (!registration_) {
            g_debug("cannot take KWin's reports: %s", error->message);
            return;
        }
        const std::string script = (scriptDir / "ostrel-activity.js").string();
        loaded_ = loadAndRun(bus_, script, kScriptName);
        if (!loaded_) g_debug("KWin did not run %s: the application in front is unknown", script.c_str());
    }
    ~KwinActivity() override {
        scripts_.clear();
        if (loaded_) unloadScript(bus_, kScriptName);
        if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
        g_bus_unwatch_name(kwinWatch_);
        g_object_unref(bus_);
    }
    KwinActivity(const KwinActivity&) = delete;
    KwinActivity& operator=(const KwinActivity&) = delete;

    std::optional<RunningApp> activeApplication() override {
        if (!active_) return std::nullopt;
        return active_;
    }

    std::string windowTitle(const RunningApp& app) override {
        return active_ && app.window == active_->window ? title_ : "";
    }

    double idleSeconds() override { return idle_ ? idle_->seconds() : 0; }

    std::unique_ptr<ScrollWatch> watchScroll(std::function<void(double, double)>) override {
        return std::make_unique<NoScroll>();
    }

    // The script reports every change of the window in front or its caption.
    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()> changed) override {
        if (!idle_ || !loaded_) return nullptr;
        return changes_.watch(std::move(changed));
    }

    void minimize(const RunningApp& app) override {
        if (!loaded_) return;
        std::string windowId;
        for (const auto& [internal, id] : windowIds_) {
            if (id == app.window) windowId = internal;
        }
        // The values go in as JSON literals, which JavaScript reads as they are.
        const std::string source =
            "const pid = " + std::to_string(app.pid) + ", id = " + nlohmann::json(windowId).dump() +
            ";\n"
            "const all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
            "for (const w of all) {\n"
            "    if ((pid > 0 && w.pid === pid) || (id !== \"\" && String(w.internalId) === id)) w.minimized = true;\n"
            "}\n";
        g_autoptr(GError) error = nullptr;
        gchar* path = nullptr;
        const int fd = g_file_open_tmp("ostrel-minimise-XXXXXX.js", &path, &error);
        if (fd < 0) {
            g_debug("no minimise script: %s", error->message);
            return;
        }
        close(fd);
        auto script =
            std::make_unique<MinimiseScript>(MinimiseScript{bus_, "ostrel-minimise-" + std::to_string(++scriptCount_),
                                                            path});
        g_free(path);
        if (!g_file_set_contents(script->file.c_str(), source.data(), gssize(source.size()), &error) ||
            !loadAndRun(bus_, script->file, script->name)) {
            return;
        }
        // KWin reads the file after the call returns: it goes a little later.
        script->timer = g_timeout_add_seconds(kMinimiseScriptLife, &KwinActivity::expire, this);
        scripts_.push_back(std::move(script));
    }

private:
    static gboolean expire(gpointer data) {
        auto* self = static_cast<KwinActivity*>(data);
        self->scripts_.front()->timer = 0;  // this source ends by returning
        self->scripts_.pop_front();
        return G_SOURCE_REMOVE;
    }

    static void kwinAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        static_cast<KwinActivity*>(data)->kwinOwner_ = owner;
    }

    static void kwinVanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<KwinActivity*>(data);
        self->kwinOwner_.clear();
        self->active_.reset();
        self->title_.clear();
    }

    static void called(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<KwinActivity*>(data);
        if (self->kwinOwner_.empty() || g_strcmp0(sender, self->kwinOwner_.c_str()) != 0) {
            if (!self->strangerLogged_) g_message("ignored a window report from %s, which is not KWin", sender);
            self->strangerLogged_ = true;
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "only KWin reports the active window");
            return;
        }
        const gchar *caption = nullptr, *resourceClass = nullptr, *desktopFile = nullptr, *pid = nullptr,
                    *internalId = nullptr;
        g_variant_get(parameters, "(&s&s&s&s&s)", &caption, &resourceClass, &desktopFile, &pid, &internalId);
        self->activated(caption, resourceClass, desktopFile, int(g_ascii_strtoll(pid, nullptr, 10)), internalId);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void activated(const std::string& caption, const std::string& resourceClass, const std::string& desktopFile,
                   int pid, const std::string& internalId) {
        if (internalId.empty()) {
            active_.reset();
            title_.clear();
            changes_.notify();
            return;
        }
        // A window not seen for a long time is forgotten: a takeover hides the window in front.
        if (windowIds_.size() >= kWindowsKept && !windowIds_.count(internalId)) windowIds_.clear();
        unsigned long& id = windowIds_[internalId];
        if (id == 0) id = ++nextWindow_;
        std::optional<std::string> appId;
        if (!desktopFile.empty()) {
            appId = desktopFile;
        } else if (!resourceClass.empty()) {
            appId = resourceClass;
        }
        active_ = waylandApp(appId, pid, id);
        title_ = caption;
        g_debug("KWin: %s \"%s\"", appId.value_or("?").c_str(), caption.c_str());
        changes_.notify();
    }

    GDBusConnection* bus_;
    std::unique_ptr<WaylandIdle> idle_;
    guint registration_ = 0;
    guint kwinWatch_ = 0;
    std::string kwinOwner_;  // KWin's unique name while it runs
    bool strangerLogged_ = false;
    bool loaded_ = false;
    std::optional<RunningApp> active_;
    std::string title_;
    std::map<std::string, unsigned long> windowIds_;  // KWin's window ids to ours
    unsigned long nextWindow_ = 0;
    std::deque<std::unique_ptr<MinimiseScript>> scripts_;  // oldest first, each with its timer
    int scriptCount_ = 0;
    ChangeNotifier changes_;
};

}  // namespace

std::unique_ptr<Activity> makeKwinActivity(const std::filesystem::path& scriptDir) {
    GDBusConnection* bus = sessionBus();
    if (!bus) {
        g_debug("no session bus to reach KWin");
        return nullptr;
    }
    return std::make_unique<KwinActivity>(bus, scriptDir);
}

}  // namespace ostrel::linux_desktop
