// The session bus within a deadline. GDBus sets none on connecting: a bus
// socket that accepts and never answers the handshake would hold
// g_bus_get_sync, and with it the start, forever. The connection is GDBus's
// shared one, so GIO and the libraries that look it up later share it.
#include <gio/gio.h>

#include <map>
#include <optional>
#include <string>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// What the user's environment held for each variable set here; none for unset.
std::map<std::string, std::optional<std::string>>& usersValues() {
    static std::map<std::string, std::optional<std::string>> values;
    return values;
}

// A bus started on demand answers within milliseconds.
constexpr gint64 kConnectUs = 3 * G_USEC_PER_SEC;
// What a cancelled handshake takes to come back.
constexpr gint64 kCancelUs = G_USEC_PER_SEC / 2;

struct Pending {
    GDBusConnection* bus = nullptr;
    GError* error = nullptr;
    bool done = false;
    bool abandoned = false;
};

void connected(GObject*, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    pending->bus = g_bus_get_finish(result, &pending->error);
    pending->done = true;
    if (!pending->abandoned) return;
    if (pending->bus) g_object_unref(pending->bus);
    g_clear_error(&pending->error);
    delete pending;
}

// Runs the default context, where GDBus answers and later emits the bus's
// "closed" (which ends the app with the session), until the answer or the deadline.
void waitUntil(const Pending& pending, gint64 deadline) {
    for (gint64 now = g_get_monotonic_time(); !pending.done && now < deadline; now = g_get_monotonic_time()) {
        GSource* timer = g_timeout_source_new(guint((deadline - now + 999) / 1000));
        g_source_set_callback(
            timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timer, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    }
}

GDBusConnection* connect() {
    auto* pending = new Pending;
    GObjectPtr<GCancellable> cancel(g_cancellable_new());
    g_bus_get(G_BUS_TYPE_SESSION, cancel.get(), &connected, pending);
    waitUntil(*pending, g_get_monotonic_time() + kConnectUs);
    if (!pending->done) {
        g_cancellable_cancel(cancel.get());
        waitUntil(*pending, g_get_monotonic_time() + kCancelUs);
    }
    if (!pending->done || g_error_matches(pending->error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_debug("no session bus: it did not answer within %d s", int(kConnectUs / G_USEC_PER_SEC));
    } else if (!pending->bus) {
        g_debug("no session bus: %s", pending->error->message);
    }
    // GTK and WebKit connect on their own, and wait without a bound: a bus
    // that did not answer counts as absent for the whole run.
    if (!pending->bus) setForThisProcess("DBUS_SESSION_BUS_ADDRESS", kNowhere);
    if (!pending->done) {
        pending->abandoned = true;  // freed by its late answer, if one ever comes
        return nullptr;
    }
    GDBusConnection* bus = pending->bus;
    g_clear_error(&pending->error);
    delete pending;
    return bus;
}

}  // namespace

void setForThisProcess(const char* variable, const char* value) {
    const char* users = g_getenv(variable);
    usersValues().try_emplace(variable, users ? std::optional<std::string>(users) : std::nullopt);
    g_setenv(variable, value, TRUE);
}

void launchWithUsersEnvironment(GAppLaunchContext* context) {
    for (const auto& [variable, value] : usersValues()) {
        if (value) {
            g_app_launch_context_setenv(context, variable.c_str(), value->c_str());
        } else {
            g_app_launch_context_unsetenv(context, variable.c_str());
        }
    }
}

GDBusConnection* sessionBus() {
    // Asked first by the one-instance check, before the main loop runs; one
    // try for the whole run, so a dead bus costs its wait once.
    static GDBusConnection* const bus = connect();
    return bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr;
}

}  // namespace ostrel::linux_desktop
