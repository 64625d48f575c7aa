// logind's PrepareForSleep(b) on the system bus: true as the machine is about
// to suspend or hibernate, false once it resumed. The connection is a private
// one made without waiting, so a system bus that is missing, slow or restarted
// neither holds the start nor ends the app (the shared one exits on close).
#include <gio/gio.h>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";

class LogindSleepWatch final : public SleepWatch {
public:
    LogindSleepWatch() : cancel_(g_cancellable_new()) {
        g_autoptr(GError) error = nullptr;
        g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, cancel_.get(), &error);
        if (!address) {
            g_debug("no sleep and wake news: %s", error->message);
            return;
        }
        g_dbus_connection_new_for_address(address,
                                          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                          nullptr, cancel_.get(), &LogindSleepWatch::connected, this);
    }
    ~LogindSleepWatch() override {
        g_cancellable_cancel(cancel_.get());
        if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
        if (bus_) g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
    }
    LogindSleepWatch(const LogindSleepWatch&) = delete;
    LogindSleepWatch& operator=(const LogindSleepWatch&) = delete;

    void observe(std::function<void(bool)> onChange) override { onChange_ = std::move(onChange); }

private:
    // Cancelled by the watch's end: `self` is alive unless the error says so.
    static void connected(GObject*, GAsyncResult* result, gpointer self) {
        g_autoptr(GError) error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
        if (!bus) {
            if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                g_debug("no sleep and wake news: the system bus: %s", error->message);
            return;
        }
        auto* watch = static_cast<LogindSleepWatch*>(self);
        watch->bus_.reset(bus);
        watch->subscription_ = g_dbus_connection_signal_subscribe(bus, kLogind, "org.freedesktop.login1.Manager",
                                                                  "PrepareForSleep", "/org/freedesktop/login1", nullptr,
                                                                  G_DBUS_SIGNAL_FLAGS_NONE,
                                                                  &LogindSleepWatch::signalled, watch, nullptr);
    }

    static void signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean start = FALSE;
        g_variant_get(parameters, "(b)", &start);
        g_debug("the machine %s", start ? "is about to sleep" : "woke");
        auto* watch = static_cast<LogindSleepWatch*>(self);
        if (watch->onChange_) watch->onChange_(start);
    }

    GObjectPtr<GCancellable> cancel_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    std::function<void(bool)> onChange_;
};

}  // namespace

std::unique_ptr<SleepWatch> makeSleepWatch() { return std::make_unique<LogindSleepWatch>(); }

}  // namespace ostrel::linux_desktop
