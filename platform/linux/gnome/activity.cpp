// The window in front as the shell extension reports it, and idle time
// from mutter, which XWayland's screen saver extension cannot give on Wayland:
// mutter's idle monitor says when the input has rested a second and when it
// comes back, so no question goes to the shell while the user works or rests.
#include <unistd.h>

#include "base/app_identity.h"
#include "platform/linux/common/application_id.h"
#include "platform/linux/common/common.h"
#include "platform/linux/gnome/gnome.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kIdleName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kIdlePath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kIdleInterface = "org.gnome.Mutter.IdleMonitor";
constexpr guint64 kRestMs = 1000;  // the finest rest mutter is asked to tell, as on the other Wayland desktops

class GnomeActivity final : public Activity {
public:
    GnomeActivity(ShellLink& shell, std::unique_ptr<Activity> x11)
        : shell_(shell), x11_(std::move(x11)), cancel_(g_cancellable_new()) {
        shell_.onFocusChanged([this] { changes_.notify(); });
        // Without the extension the window in front is XWayland's.
        x11Changes_ = x11_->watchChanges([this] { changes_.notify(); });
        GDBusConnection* bus = shell_.bus();
        if (!bus) return;
        // The monitor sends its WatchFired to the caller alone; the watch ids
        // tell Ostrel's apart, and the sender named here keeps another
        // process from faking a rest or its end.
        subscription_ = g_dbus_connection_signal_subscribe(bus, kIdleName, kIdleInterface, "WatchFired", kIdlePath,
                                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &GnomeActivity::fired,
                                                           this, nullptr);
        ask("AddIdleWatch", g_variant_new("(t)", kRestMs), "(u)", &GnomeActivity::idleWatchAdded);
        // Once, for a rest already under way at the start.
        ask("GetIdletime", nullptr, "(t)", &GnomeActivity::idleAnswered);
    }
    ~GnomeActivity() override {
        g_cancellable_cancel(cancel_.get());
        shell_.onFocusChanged(nullptr);
        if (GDBusConnection* bus = shell_.bus()) {
            if (subscription_) g_dbus_connection_signal_unsubscribe(bus, subscription_);
            for (guint32 watch : {idleWatch_, activeWatch_}) {
                if (watch) send(bus, "RemoveWatch", g_variant_new("(u)", watch));
            }
        }
    }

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

    // Counted here from when mutter said the rest began; 0 while the input
    // moves, as on the other Wayland desktops.
    double idleSeconds() override {
        if (!shell_.bus() || idleFailed_) return x11_->idleSeconds();
        if (!restSince_) return 0;
        return double(g_get_monotonic_time() - *restSince_) / G_USEC_PER_SEC;
    }

    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()> changed) override {
        if (!shell_.bus() && !x11Changes_) return nullptr;
        return changes_.watch(std::move(changed));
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
    using Answered = void (GnomeActivity::*)(GVariant* reply);

    struct Question {
        GnomeActivity* self;
        Answered answered;
    };

    // Mutter answers from the shell's main loop, which may be busy drawing:
    // nothing waits for it.
    void ask(const char* method, GVariant* parameters, const char* replyType, Answered answered) {
        g_dbus_connection_call(shell_.bus(), kIdleName, kIdlePath, kIdleInterface, method, parameters,
                               G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancel_.get(),
                               &GnomeActivity::answer, new Question{this, answered});
    }

    static void send(GDBusConnection* bus, const char* method, GVariant* parameters) {
        g_dbus_connection_call(bus, kIdleName, kIdlePath, kIdleInterface, method, parameters, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    }

    // Runs after the activity is gone only with a cancelled error, and then touches nothing.
    static void answer(GObject* bus, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Question> question(static_cast<Question*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        GnomeActivity* self = question->self;
        if (reply) {
            (self->*question->answered)(reply);
        } else if (absent(error)) {
            g_debug("no idle time from mutter: %s", error->message);
            self->idleFailed_ = true;
        } else {
            g_debug("mutter's idle monitor did not answer: %s", error->message);
        }
    }

    void idleWatchAdded(GVariant* reply) { g_variant_get(reply, "(u)", &idleWatch_); }

    void idleAnswered(GVariant* reply) {
        guint64 ms = 0;
        g_variant_get(reply, "(t)", &ms);
        if (ms >= kRestMs) rested(g_get_monotonic_time() - gint64(ms) * 1000);
    }

    // The next input ends the rest: mutter drops an active watch once it fired.
    void rested(gint64 since) {
        if (!restSince_ || since < *restSince_) restSince_ = since;
        if (activeWatch_ || activeAsked_) return;
        activeAsked_ = true;
        ask("AddUserActiveWatch", nullptr, "(u)", &GnomeActivity::activeWatchAdded);
    }

    void activeWatchAdded(GVariant* reply) {
        activeAsked_ = false;
        g_variant_get(reply, "(u)", &activeWatch_);
    }

    static void fired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
        auto* self = static_cast<GnomeActivity*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
        guint32 watch = 0;
        g_variant_get(parameters, "(u)", &watch);
        if (watch == 0) return;
        if (watch == self->idleWatch_) {
            self->rested(g_get_monotonic_time() - gint64(kRestMs) * 1000);
        } else if (watch == self->activeWatch_) {
            self->activeWatch_ = 0;
            self->restSince_.reset();
            self->changes_.notify();
        }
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
    std::unique_ptr<ChangeWatch> x11Changes_;
    ChangeNotifier changes_;
    guint subscription_ = 0;
    guint32 idleWatch_ = 0;            // fires each time the input has rested a second
    guint32 activeWatch_ = 0;          // fires at the first input after that
    bool activeAsked_ = false;         // an active watch is on its way
    std::optional<gint64> restSince_;  // monotonic µs; none while the input moves
    bool idleFailed_ = false;          // mutter has no idle monitor: XWayland's (none) it is
};

}  // namespace

std::unique_ptr<Activity> makeGnomeActivity(ShellLink& shell, std::unique_ptr<Activity> x11) {
    return std::make_unique<GnomeActivity>(shell, std::move(x11));
}

}  // namespace ostrel::linux_desktop
