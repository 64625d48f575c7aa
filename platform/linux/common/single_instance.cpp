// One Ostrel per desktop session: the first to own the bus name runs.
#include <gio/gio.h>

#include "base/app_identity.h"
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

constexpr guint32 kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// The bus daemon answers at once; one that does not must not hold the start.
constexpr int kAnswerMs = 2000;

}  // namespace

bool claimSingleInstance() {
    // Kept for the life of the process: the name goes with the connection.
    static GDBusConnection* bus = sessionBus();
    if (!bus) {
        g_debug("running without the one-instance check");
        return true;
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", kAppId, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                    G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr, &error);
    if (!reply) {
        g_debug("cannot own %s (%s); running anyway", kAppId, error->message);
        return true;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    return result == kPrimaryOwner || result == kAlreadyOwner;
}

}  // namespace ostrel::linux_desktop
