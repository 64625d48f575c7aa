#include "platform/linux/wayland/wayland_session.h"

#include <gdk/gdkwayland.h>
#include <gio/gdesktopappinfo.h>
#include <unistd.h>

#include "base/app_identity.h"
#include "base/text.h"
#include "ext-idle-notify-v1-client.h"
#include "kde-idle-client.h"
#include "platform/linux/common/common.h"
#include "platform/linux/common/gobject_ptr.h"

namespace ostrel::linux_desktop {
namespace {

constexpr uint32_t kIdleStepMs = 1000;  // the finest idle time the protocols are asked for

std::optional<std::string> desktopName(const std::string& id) {
    if (!desktopEntriesReadable()) return std::nullopt;
    const std::string file = id + ".desktop";
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(file.c_str()));
    if (!info) info.reset(g_desktop_app_info_new(asciiLower(file).c_str()));
    if (!info) return std::nullopt;
    return std::string(g_app_info_get_display_name(G_APP_INFO(info.get())));
}

class ProtocolIdle final : public WaylandIdle {
public:
    ProtocolIdle(wl_display* display, wl_seat* seat) : display_(display) {
        registry_ = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {&ProtocolIdle::global, [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        wl_display_roundtrip(display_);
        if (notifier_) {
            notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, kIdleStepMs, seat);
            static const ext_idle_notification_v1_listener events = {&ProtocolIdle::idled, &ProtocolIdle::resumed};
            ext_idle_notification_v1_add_listener(notification_, &events, this);
        } else if (kdeIdle_) {
            kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat, kIdleStepMs);
            static const org_kde_kwin_idle_timeout_listener events = {&ProtocolIdle::idled, &ProtocolIdle::resumed};
            org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &events, this);
        }
        wl_display_flush(display_);
    }
    ~ProtocolIdle() override {
        if (notification_) ext_idle_notification_v1_destroy(notification_);
        if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
        if (kdeTimeout_) org_kde_kwin_idle_timeout_release(kdeTimeout_);
        if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
        wl_registry_destroy(registry_);
        wl_display_flush(display_);
    }
    ProtocolIdle(const ProtocolIdle&) = delete;
    ProtocolIdle& operator=(const ProtocolIdle&) = delete;

    bool watching() const { return notification_ || kdeTimeout_; }

    double seconds() const override {
        if (idleSince_ == 0) return 0;
        return double(g_get_monotonic_time() - idleSince_) / G_USEC_PER_SEC;
    }

    void onResumed(std::function<void()> resumed) override { resumed_ = std::move(resumed); }

private:
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<ProtocolIdle*>(data);
        const std::string_view i = interface;
        if (i == ext_idle_notifier_v1_interface.name) {
            self->notifier_ = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name,
                                                                                  &ext_idle_notifier_v1_interface, 1));
        } else if (i == org_kde_kwin_idle_interface.name) {
            self->kdeIdle_ =
                static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        }
    }
    // The input rested for the whole step before the event came.
    template <typename T>
    static void idled(void* data, T*) {
        static_cast<ProtocolIdle*>(data)->idleSince_ = g_get_monotonic_time() - gint64(kIdleStepMs) * 1000;
    }
    template <typename T>
    static void resumed(void* data, T*) {
        auto* self = static_cast<ProtocolIdle*>(data);
        self->idleSince_ = 0;
        if (self->resumed_) self->resumed_();
    }

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
    gint64 idleSince_ = 0;  // monotonic µs, 0 while the user is active
    std::function<void()> resumed_;
};

}  // namespace

std::unique_ptr<WaylandIdle> WaylandIdle::open() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (!seat) return nullptr;
    auto idle = std::make_unique<ProtocolIdle>(gdk_wayland_display_get_wl_display(display),
                                               gdk_wayland_seat_get_wl_seat(seat));
    if (!idle->watching()) {
        g_debug("the compositor offers no idle protocol");
        return nullptr;
    }
    return idle;
}

RunningApp waylandApp(const std::optional<std::string>& appId, int pid, unsigned long window) {
    RunningApp app;
    app.pid = pid;
    app.window = window;
    if (pid > 0 && pid == getpid()) {
        app.name = kAppName;
        app.appId = kAppId;
        return app;
    }
    if (appId && !appId->empty()) {
        app.appId = *appId;
        app.name = desktopName(*appId).value_or(*appId);
    }
    return app;
}

}  // namespace ostrel::linux_desktop
