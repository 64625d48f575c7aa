// The desktop's accessibility switch. GNOME keeps it in its own setting
// (toolkit-accessibility), which its session hands to the accessibility bus;
// elsewhere the bus launcher's IsEnabled property is the switch, and the
// launcher stores it in the user's dconf, so either way it outlasts the session.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";
constexpr const char* kGnomeKey = "toolkit-accessibility";
// The launcher answers at once when it runs, and the bus starts it within a few hundred ms.
constexpr int kAnswerMs = 1000;

// The desktop's own setting, where the desktop has one.
GObjectPtr<GSettings> gnomeSettings(Session session) {
    if (session != Session::GnomeWayland && session != Session::GnomeX11) return nullptr;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    UniqueCPtr<GSettingsSchema, g_settings_schema_unref> schema(g_settings_schema_source_lookup(source, kGnomeInterface,
                                                                                                TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), kGnomeKey)) return nullptr;
    return GObjectPtr<GSettings>(g_settings_new(kGnomeInterface));
}

// Chromium-family browsers look at the switch only when they start; Gecko
// ones whenever their window is next activated.
std::optional<std::string> browserNeedingRestart(const std::string& command) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"chromium", "Chromium"},     {"chrome", "Google Chrome"}, {"brave", "Brave"},
        {"msedge", "Microsoft Edge"}, {"vivaldi-bin", "Vivaldi"},  {"opera", "Opera"},
    };
    for (const auto& [process, name] : kNames) {
        if (command == process) return std::string(name);
    }
    return std::nullopt;
}

class DesktopAccessibility final : public Accessibility {
public:
    explicit DesktopAccessibility(Session session) : session_(session) {}

    bool mayReadOtherApps(bool ask) override {
        if (isOn()) return true;
        // A launcher that left the question unanswered will not take the request either.
        return ask && !timedOut_ && turnOn();
    }

    std::vector<std::string> browsersToRestart() override {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            std::ifstream comm(entry.path() / "comm");
            std::string command;
            if (!std::getline(comm, command)) continue;
            if (auto name = browserNeedingRestart(command)) names.insert(*name);
        }
        return {names.begin(), names.end()};
    }

private:
    bool isOn() {
        if (auto gnome = gnomeSettings(session_)) return g_settings_get_boolean(gnome.get(), kGnomeKey);
        g_autoptr(GVariant) reply = busCall("Get", g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), "(v)");
        if (!reply) return false;
        g_autoptr(GVariant) value = nullptr;
        g_variant_get(reply, "(v)", &value);
        return g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    }

    bool turnOn() {
        if (auto gnome = gnomeSettings(session_)) {
            // Not synced: dconf takes the write without being waited for, and
            // this process reads the new value at once.
            return g_settings_set_boolean(gnome.get(), kGnomeKey, TRUE);
        }
        g_autoptr(GVariant) reply =
            busCall("Set", g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), "()");
        return reply && isOn();
    }

    // Asked only from the menu and once at start, so a short blocking call
    // (it may start the bus launcher) is bounded and rare.
    GVariant* busCall(const char* method, GVariant* args, const char* replyType) {
        g_autoptr(GError) error = nullptr;
        GObjectPtr<GDBusConnection> session(sessionBus());
        if (!session) {
            if (args) g_variant_unref(g_variant_ref_sink(args));
            return nullptr;
        }
        GVariant* reply = g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", method, args,
                                                      G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kAnswerMs,
                                                      nullptr, &error);
        timedOut_ = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        if (!reply) g_debug("accessibility switch: %s", error->message);
        return reply;
    }

    const Session session_;
    bool timedOut_ = false;
};

}  // namespace

std::unique_ptr<Accessibility> makeAccessibility(Session session) {
    return std::make_unique<DesktopAccessibility>(session);
}

namespace {

constexpr const char* kBusVariable = "AT_SPI_BUS_ADDRESS";
// The bus starts the launcher on demand, which at login may be slow.
constexpr int kLaunchMs = 5000;

// Where the launcher publishes the address on X11, read before asking it.
bool x11BusProperty() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    if (const Atom atom = XInternAtom(display, "AT_SPI_BUS", True); atom != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, XA_STRING, &type, &format,
                               &items, &after, &data) == Success) {
            found = data && items > 0;
        }
        if (data) XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace

void findAccessibilityBus(bool x11) {
    const char* given = g_getenv(kBusVariable);
    if ((given && *given) || (x11 && x11BusProperty())) return;
    g_autoptr(GDBusConnection) bus = sessionBus();
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = bus ? g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                                  G_DBUS_CALL_FLAGS_NONE, kLaunchMs, nullptr, &error)
                                    : nullptr;
    const char* address = nullptr;
    if (reply) g_variant_get(reply, "(&s)", &address);
    if (address && *address) {
        setForThisProcess(kBusVariable, address);
    } else if (!bus || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        // WebKit and GTK's bridge would each ask again and wait, WebKit for
        // 30 s with no bus answering.
        g_debug("no accessibility bus: %s; the panel is not offered to screen readers",
                bus ? "its launcher did not answer" : "no session bus");
        setForThisProcess(kBusVariable, kNowhere);
    }
    // Otherwise they get the same quick refusal.
}

}  // namespace ostrel::linux_desktop
