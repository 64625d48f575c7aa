// The window in front as the shell extension reports it, and idle time
// from mutter, which XWayland's screen saver extension cannot give on Wayland.
#include <unistd.h>

#include "platform/app_identity.h"
#include "platform/application_id.h"
#include "platform/linux/gnome/gnome.h"
#include "platform/linux/linux.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kIdleName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kIdlePath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kIdleInterface = "org.gnome.Mutter.IdleMonitor";

class GnomeActivity final : public Activity {
public:
    GnomeActivity(ShellLink& shell, std::unique_ptr<Activity> x11)
        : shell_(shell), x11_(std::move(x11)), cancel_(g_cancellable_new()) {}
    ~GnomeActivity() override { g_cancellable_cancel(cancel_.get()); }

    // Described once per window: the shell's answer stays the same while
    // the window keeps the focus, and only its title changes.
    std::optional<RunningApp> activeApplication() override {
        if (!shell_.available()) return x11_->activeApplication();
        const ShellWindow& w = shell_.focus();
        if (w.id == 0) return std::nullopt;
        if (w.id != seen_.window) seen_ = describe(w);
        return seen_;
    }

    std::string windowTitle(const RunningApp& app) override {
        if (!shell_.available()) return x11_->windowTitle(app);
        return app.window == shell_.focus().id ? shell_.focus().title : "";
    }

    // Mutter answers from the shell's main loop, which may be busy drawing:
    // a sample takes the answer to the question the sample before it asked,
    // a second old, and the first sample, before any answer, says none.
    double idleSeconds() override {
        GDBusConnection* bus = shell_.bus();
        if (!bus || idleFailed_) return x11_->idleSeconds();
        if (!idleAsked_) {
            idleAsked_ = true;
            g_dbus_connection_call(bus, kIdleName, kIdlePath, kIdleInterface, "GetIdletime", nullptr,
                                   G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, cancel_.get(),
                                   &GnomeActivity::idleAnswered, this);
        }
        return idleMs_ ? double(*idleMs_) / 1000.0 : 0.0;
    }

    // The shell sees no scrolling over Wayland windows (mutter hands their
    // input to the client before any shell filter runs), so the streak
    // counts what XWayland sees: scrolling over X11 windows.
    std::unique_ptr<ScrollWatch> watchScroll(std::function<void(double, double)> onScroll) override {
        return x11_->watchScroll(std::move(onScroll));
    }

    void minimize(const RunningApp& app) override {
        if (!shell_.available()) {
            x11_->minimize(app);
            return;
        }
        g_debug("minimising window %lu through the shell", app.window);
        if (app.window != 0) shell_.minimize(app.window);
    }

private:
    // Runs after the activity is gone only with a cancelled error, and then touches nothing.
    static void idleAnswered(GObject* bus, GAsyncResult* result, gpointer data) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        auto* self = static_cast<GnomeActivity*>(data);
        self->idleAsked_ = false;
        if (reply) {
            guint64 ms = 0;
            g_variant_get(reply, "(t)", &ms);
            self->idleMs_ = ms;
        } else if (absent(error)) {
            g_debug("no idle time from mutter: %s", error->message);
            self->idleFailed_ = true;
        }  // else the shell was too busy to answer in time: the last answer stands
    }

    // A session without mutter's idle monitor, unlike one too busy to answer.
    static bool absent(const GError* error) {
        return error->domain == G_DBUS_ERROR &&
               (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                error->code == G_DBUS_ERROR_UNKNOWN_OBJECT || error->code == G_DBUS_ERROR_UNKNOWN_INTERFACE ||
                error->code == G_DBUS_ERROR_UNKNOWN_METHOD);
    }

    // The desktop id the shell matched comes first; without one, the same
    // order as on X11.
    RunningApp describe(const ShellWindow& w) {
        RunningApp app;
        app.window = w.id;
        app.pid = w.pid;
        if (w.pid == getpid()) {
            app.name = kAppName;
            app.appId = kAppId;
            return app;
        }
        const auto given = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional(s); };
        app.appId = desktopFileId(w.desktopId);
        if (!app.appId) {
            app.appId = applicationId(given(w.gtkApplicationId), flatpakId(w.pid), given(w.wmInstance),
                                      given(w.wmClass));
        }
        if (app.appId) app.name = desktopName(*app.appId, given(w.wmClass), given(w.wmInstance)).value_or("");
        if (app.name.empty()) app.name = w.wmClass.empty() ? w.wmInstance : w.wmClass;
        return app;
    }

    ShellLink& shell_;
    std::unique_ptr<Activity> x11_;
    RunningApp seen_;
    GObjectPtr<GCancellable> cancel_;
    std::optional<guint64> idleMs_;  // mutter's last answer
    bool idleAsked_ = false;         // a question is on its way
    bool idleFailed_ = false;        // mutter has no idle monitor: XWayland's (none) it is
};

}  // namespace

std::unique_ptr<Activity> makeGnomeActivity(ShellLink& shell, std::unique_ptr<Activity> x11) {
    return std::make_unique<GnomeActivity>(shell, std::move(x11));
}

}  // namespace ostrel::linux_desktop
