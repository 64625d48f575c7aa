// Pausing media through MPRIS on the session bus. Browsers publish a player
// for every tab that plays, so this reaches web media too. Every call is
// asynchronous with a timeout: a hung player can never hold up the panel.
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

constexpr int kTimeoutMs = 1000;
constexpr const char* kPlayerPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// Ignores the answer, but not the connection: the call keeps it alive while it runs.
void pause(GDBusConnection* bus, const gchar* name) {
    g_debug("pausing media player %s", name);
    g_dbus_connection_call(bus, name, kPath, kPlayer, "Pause", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kTimeoutMs, nullptr, nullptr, nullptr);
}

struct PlayerQuery {
    GObjectPtr<GDBusConnection> bus;
    std::string name;
};

void statusRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PlayerQuery> query(static_cast<PlayerQuery*>(data));
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply) return;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) &&
        g_strcmp0(g_variant_get_string(value, nullptr), "Playing") == 0) {
        pause(query->bus.get(), query->name.c_str());
    }
}

void namesListed(GObject* source, GAsyncResult* result, gpointer) {
    GDBusConnection* bus = G_DBUS_CONNECTION(source);
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(bus, result, nullptr);
    if (!reply) return;
    g_autoptr(GVariantIter) names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) {
        if (!g_str_has_prefix(name, kPlayerPrefix)) continue;
        auto* query = new PlayerQuery{GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus))), name};
        g_dbus_connection_call(bus, name, kPath, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", kPlayer, "PlaybackStatus"), G_VARIANT_TYPE("(v)"),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &statusRead, query);
    }
}

void busReady(GObject*, GAsyncResult* result, gpointer) {
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
    if (!bus) return;
    g_dbus_connection_call(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr,
                           &namesListed, nullptr);
}

class MprisMedia final : public Media {
public:
    void pauseAll() override { g_bus_get(G_BUS_TYPE_SESSION, nullptr, &busReady, nullptr); }
};

}  // namespace

std::unique_ptr<Media> makeMedia() { return std::make_unique<MprisMedia>(); }

}  // namespace ostrel::linux_desktop
