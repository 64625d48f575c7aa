// The desktop's accessibility switch. GNOME keeps it in its own setting
// (toolkit-accessibility), which its session hands to the accessibility bus;
// elsewhere the bus launcher's IsEnabled property is the switch, and the
// launcher stores it in the user's dconf, so either way it outlasts the session.
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/linux/linux.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";
constexpr const char* kGnomeKey = "toolkit-accessibility";

bool onGnome() {
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    return desktop && std::string_view(desktop).find("GNOME") != std::string_view::npos;
}

// The desktop's own setting, where the desktop has one.
GObjectPtr<GSettings> gnomeSettings() {
    if (!onGnome()) return nullptr;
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
    bool mayReadOtherApps(bool ask) override {
        if (isOn()) return true;
        return ask && turnOn();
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
        if (auto gnome = gnomeSettings()) return g_settings_get_boolean(gnome.get(), kGnomeKey);
        g_autoptr(GVariant) reply = busCall("Get", g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), "(v)");
        if (!reply) return false;
        g_autoptr(GVariant) value = nullptr;
        g_variant_get(reply, "(v)", &value);
        return g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    }

    bool turnOn() {
        if (auto gnome = gnomeSettings()) {
            const bool set = g_settings_set_boolean(gnome.get(), kGnomeKey, TRUE);
            g_settings_sync();
            return set;
        }
        g_autoptr(GVariant) reply =
            busCall("Set", g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), "()");
        return reply && isOn();
    }

    // Asked only from the menu and once at start, so a short blocking call
    // (it may start the bus launcher) is bounded and rare.
    static GVariant* busCall(const char* method, GVariant* args, const char* replyType) {
        g_autoptr(GError) error = nullptr;
        GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!session) {
            if (args) g_variant_unref(g_variant_ref_sink(args));
            return nullptr;
        }
        GVariant* reply = g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", method, args,
                                                      G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
                                                      &error);
        if (!reply) g_debug("accessibility switch: %s", error->message);
        return reply;
    }
};

}  // namespace

std::unique_ptr<Accessibility> makeAccessibility() { return std::make_unique<DesktopAccessibility>(); }

}  // namespace ostrel::linux_desktop
