#include "platform/linux/gnome/shell_link.h"

#include "platform/linux/common/common.h"
#include "platform/linux/gnome/gnome.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kName = "org.ostrel.Shell";
constexpr const char* kPath = "/org/ostrel/Shell";
constexpr const char* kInterface = "org.ostrel.Shell";
// The shell answers from its main loop; a frozen shell must not freeze Ostrel for long.
constexpr int kTimeoutMs = 1000;
// The extension's Version this Ostrel is written for (its interface in extension.js).
constexpr uint32_t kExtensionVersion = 2;

ShellWindow windowFrom(GVariant* tuple) {
    ShellWindow w;
    guint64 id = 0;
    const gchar *desktop = nullptr, *gtk = nullptr, *wmClass = nullptr, *instance = nullptr, *title = nullptr;
    guint32 pid = 0;
    gboolean wayland = FALSE;
    g_variant_get(tuple, "(t&s&s&s&s&sub)", &id, &desktop, &gtk, &wmClass, &instance, &title, &pid, &wayland);
    w.id = id;
    w.desktopId = desktop;
    w.gtkApplicationId = gtk;
    w.wmClass = wmClass;
    w.wmInstance = instance;
    w.title = title;
    w.pid = int(pid);
    w.wayland = wayland;
    return w;
}

}  // namespace

ShellLink::ShellLink() : bus_(sessionBus()) {
    if (!bus_) {
        g_debug("no shell extension without a session bus");
        return;
    }
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kName, kInterface, nullptr, kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, &ShellLink::signalled, this, nullptr);
    available_ = refreshFocus();
    if (available_) readVersion();
    watch_ = g_bus_watch_name_on_connection(bus_, kName, G_BUS_NAME_WATCHER_FLAGS_NONE, &ShellLink::appeared,
                                            &ShellLink::vanished, this, nullptr);
}

ShellLink::~ShellLink() {
    if (!bus_) return;
    if (watch_) g_bus_unwatch_name(watch_);
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

GVariant* ShellLink::call(const char* method, GVariant* parameters, const char* replyType, GError** failure) {
    if (!bus_) {
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    g_autoptr(GError) error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, kName, kPath, kInterface, method, parameters,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &error);
    if (!reply) g_debug("shell extension: %s: %s", method, error->message);
    if (!reply && failure) *failure = g_steal_pointer(&error);
    return reply;
}

// Asked once each time the extension appears: a Version that is not this
// Ostrel's is said in the setup notice, and the extension still used.
void ShellLink::readVersion() {
    version_ = 0;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant)
        reply = g_dbus_connection_call_sync(bus_, kName, kPath, "org.freedesktop.DBus.Properties", "Get",
                                            g_variant_new("(ss)", kInterface, "Version"), G_VARIANT_TYPE("(v)"),
                                            G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &error);
    if (!reply) {
        g_debug("shell extension: no Version: %s", error->message);
        return;
    }
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) version_ = g_variant_get_uint32(value);
    if (version_ != kExtensionVersion) g_message("%s", setupNotice().c_str());
}

std::string ShellLink::setupNotice() const {
    if (!refusal_.empty()) {
        return "Ostrel's GNOME Shell extension does not serve this Ostrel (" + refusal_ +
               "), so Ostrel sees only X11 windows and a focus block cannot hide the window in front. Start the "
               "Ostrel the extension was installed with, or install the extension built with this one, then log "
               "out and in again.";
    }
    if (!available_) return gnomeExtensionMissing;
    if (version_ == kExtensionVersion) return "";
    const std::string versions = "(version " + std::to_string(version_) + "; this Ostrel expects " +
                                 std::to_string(kExtensionVersion) + ")";
    if (version_ < kExtensionVersion) {
        return "Ostrel's GNOME Shell extension is older than this Ostrel " + versions +
               ", so some of what it does may not work. Update it, then log out and in again so the shell loads "
               "the new one.";
    }
    return "Ostrel's GNOME Shell extension is newer than this Ostrel " + versions +
           ", so some of what it does may not work. Update Ostrel to the version of the extension.";
}

void ShellLink::send(const char* method, GVariant* parameters) {
    if (!bus_) {
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    g_dbus_connection_call(bus_, kName, kPath, kInterface, method, parameters, G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &ShellLink::sent,
                           const_cast<char*>(method));
}

// Only logs: the connection outlives this object, so nothing of it is touched here.
void ShellLink::sent(GObject* bus, GAsyncResult* result, gpointer method) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (!reply) g_debug("shell extension: %s: %s", static_cast<const char*>(method), error->message);
}

void ShellLink::minimize(uint64_t window) { send("Minimize", g_variant_new("(t)", window)); }
void ShellLink::activate(uint64_t window) { send("Activate", g_variant_new("(t)", window)); }
void ShellLink::placePanel(int x, int y, int width, int height) {
    send("PlacePanel", g_variant_new("(iiii)", x, y, width, height));
}
void ShellLink::setPanelAboveShell(bool above) { send("SetPanelAboveShell", g_variant_new("(b)", above)); }

uint32_t ShellLink::grab(const std::string& accelerator) {
    if (!available_) return 0;
    g_autoptr(GVariant) reply = call("Grab", g_variant_new("(s)", accelerator.c_str()), "(u)");
    guint32 action = 0;
    if (reply) g_variant_get(reply, "(u)", &action);
    return action;
}

void ShellLink::ungrab(uint32_t action) { send("Ungrab", g_variant_new("(u)", action)); }

// An answer tells the extension is there at all, and serves this Ostrel.
bool ShellLink::refreshFocus() {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = call("GetFocus", nullptr, "((tsssssub))", &error);
    refusal_.clear();
    if (!reply) {
        focus_ = {};
        if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)) {
            g_dbus_error_strip_remote_error(error);
            refusal_ = error->message;
        }
        return false;
    }
    g_autoptr(GVariant) window = g_variant_get_child_value(reply, 0);
    focus_ = windowFrom(window);
    return true;
}

void ShellLink::setAvailable(bool available) {
    if (available == available_) return;
    available_ = available;
    g_debug("shell extension %s", available ? "started" : "stopped");
    if (availability_) availability_();
}

void ShellLink::appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* link = static_cast<ShellLink*>(self);
    if (link->available_) return;
    const bool serves = link->refreshFocus();
    if (serves) link->readVersion();
    if (!link->refusal_.empty()) g_message("%s", link->setupNotice().c_str());
    link->setAvailable(serves);
}

void ShellLink::vanished(GDBusConnection*, const gchar*, gpointer self) {
    auto* link = static_cast<ShellLink*>(self);
    link->focus_ = {};
    link->refusal_.clear();
    link->setAvailable(false);
}

void ShellLink::signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                          GVariant* parameters, gpointer self) {
    auto* link = static_cast<ShellLink*>(self);
    const std::string name = signal;
    if (name == "FocusChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("((tsssssub))"))) {
        g_autoptr(GVariant) window = g_variant_get_child_value(parameters, 0);
        link->focus_ = windowFrom(window);
        if (link->focusChanged_) link->focusChanged_();
    } else if (name == "Accelerator" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) {
        guint32 action = 0;
        g_variant_get(parameters, "(u)", &action);
        if (link->accelerator_) link->accelerator_(action);
    }
}

}  // namespace ostrel::linux_desktop
