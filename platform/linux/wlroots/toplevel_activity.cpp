// The application in front on wlroots compositors, from the foreign-toplevel
// list they keep for taskbars: each window's app id, title and whether it
// is the activated one. Hiding asks the compositor to minimise; sway ignores
// that, so there the window goes to the scratchpad over sway's IPC.
#include <gdk/gdkwayland.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <cstring>
#include <map>

#include "platform/linux/wayland/wayland_session.h"
#include "platform/linux/wlroots/wlroots.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace ostrel::linux_desktop {
namespace {

using Handle = zwlr_foreign_toplevel_handle_v1;

struct Toplevel {
    unsigned long id = 0;  // ours, stable for the window's life
    std::string title, appId;
    bool activated = false;
    // What the compositor sent since its last "done".
    std::string pendingTitle, pendingAppId;
    bool pendingActivated = false;
};

// A sway criteria value is a regular expression in double quotes.
std::string exactly(const std::string& text) {
    std::string out = "^";
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}\"", c)) out += '\\';
        out += c;
    }
    return out + "$";
}

constexpr uint32_t kRunCommand = 0;  // i3 IPC message type

// Runs one command over sway's IPC socket; false when sway is not there or refused it.
bool swayCommand(const std::string& command) {
    const char* path = g_getenv("SWAYSOCK");
    if (!path || !*path) return false;
    GObjectPtr<GSocketClient> client(g_socket_client_new());
    g_socket_client_set_timeout(client.get(), 2);
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path));
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GSocketConnection> connection(g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()),
                                                                     nullptr, &error));
    if (!connection) {
        g_debug("no sway IPC at %s: %s", path, error->message);
        return false;
    }
    std::string message = "i3-ipc";
    const uint32_t header[2] = {uint32_t(command.size()), kRunCommand};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += command;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
    char replyHeader[14];
    gsize got = 0;
    if (!g_output_stream_write_all(out, message.data(), message.size(), nullptr, nullptr, &error) ||
        !g_input_stream_read_all(in, replyHeader, sizeof replyHeader, &got, nullptr, &error) ||
        got != sizeof replyHeader) {
        g_debug("sway IPC failed: %s", error ? error->message : "short reply");
        return false;
    }
    uint32_t length = 0;
    std::memcpy(&length, replyHeader + 6, sizeof length);
    std::string reply(std::min<uint32_t>(length, 1 << 16), '\0');
    g_input_stream_read_all(in, reply.data(), reply.size(), &got, nullptr, nullptr);
    g_debug("sway: %s -> %s", command.c_str(), reply.c_str());
    return reply.find("\"success\": true") != std::string::npos || reply.find("\"success\":true") != std::string::npos;
}

class NoScroll final : public ScrollWatch {};

class ToplevelActivity final : public Activity {
public:
    ToplevelActivity(wl_display* display, std::unique_ptr<WaylandIdle> idle)
        : display_(display), idle_(std::move(idle)) {
        if (idle_) idle_->onResumed([this] { changes_.notify(); });
        registry_ = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {&ToplevelActivity::global, [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        // The first roundtrip binds the manager, the second brings the windows open now.
        wl_display_roundtrip(display_);
        if (manager_) wl_display_roundtrip(display_);
        if (!manager_) g_debug("the compositor lists no toplevels: the application in front is unknown");
    }
    ~ToplevelActivity() override {
        for (auto& [handle, toplevel] : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(handle);
        if (manager_) zwlr_foreign_toplevel_manager_v1_stop(manager_);
        wl_registry_destroy(registry_);
        wl_display_flush(display_);
    }
    ToplevelActivity(const ToplevelActivity&) = delete;
    ToplevelActivity& operator=(const ToplevelActivity&) = delete;

    std::optional<RunningApp> activeApplication() override {
        const Toplevel* active = activeToplevel();
        if (!active) return std::nullopt;
        const std::optional<std::string> id = active->appId.empty() ? std::nullopt : std::optional(active->appId);
        return waylandApp(id, 0, active->id);
    }

    std::string windowTitle(const RunningApp& app) override {
        for (const auto& [handle, toplevel] : toplevels_) {
            if (toplevel.id == app.window) return toplevel.title;
        }
        return "";
    }

    double idleSeconds() override { return idle_ ? idle_->seconds() : 0; }

    // The compositor tells of every window's change; only input needs the idle protocol.
    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()> changed) override {
        if (!idle_) return nullptr;
        return changes_.watch(std::move(changed));
    }

    // Wayland shows no client another one's scrolling.
    std::unique_ptr<ScrollWatch> watchScroll(std::function<void(double, double)>) override {
        return std::make_unique<NoScroll>();
    }

    void minimize(const RunningApp& app) override {
        std::string appId;
        for (const auto& [handle, toplevel] : toplevels_) {
            if (toplevel.id == app.window) appId = toplevel.appId;
        }
        if (appId.empty()) return;
        for (const auto& [handle, toplevel] : toplevels_) {
            if (toplevel.appId == appId) zwlr_foreign_toplevel_handle_v1_set_minimized(handle);
        }
        wl_display_flush(display_);
        // An X client's id is its class in sway's criteria; a Wayland one's its app_id.
        const std::string value = "\"" + exactly(appId) + "\"";
        if (swayCommand("[app_id=" + value + "] move scratchpad") ||
            swayCommand("[class=" + value + "] move scratchpad")) {
            g_debug("moved %s to the scratchpad", appId.c_str());
        }
    }

private:
    const Toplevel* activeToplevel() const {
        for (const auto& [handle, toplevel] : toplevels_) {
            if (toplevel.activated) return &toplevel;
        }
        return nullptr;
    }

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* self = static_cast<ToplevelActivity*>(data);
        if (std::string_view(interface) != zwlr_foreign_toplevel_manager_v1_interface.name || self->manager_) return;
        self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
        static const zwlr_foreign_toplevel_manager_v1_listener events = {&ToplevelActivity::opened,
                                                                         &ToplevelActivity::finished};
        zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &events, self);
    }

    static void opened(void* data, zwlr_foreign_toplevel_manager_v1*, Handle* handle) {
        auto* self = static_cast<ToplevelActivity*>(data);
        self->toplevels_[handle].id = ++self->nextId_;
        static const zwlr_foreign_toplevel_handle_v1_listener events = {
            &ToplevelActivity::titled,         &ToplevelActivity::identified, [](void*, Handle*, wl_output*) {},
            [](void*, Handle*, wl_output*) {}, &ToplevelActivity::stated,     &ToplevelActivity::done,
            &ToplevelActivity::closed,         [](void*, Handle*, Handle*) {}};
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &events, self);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* self = static_cast<ToplevelActivity*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->manager_ = nullptr;
    }

    static void titled(void* data, Handle* handle, const char* title) {
        static_cast<ToplevelActivity*>(data)->toplevels_[handle].pendingTitle = title;
    }
    static void identified(void* data, Handle* handle, const char* appId) {
        static_cast<ToplevelActivity*>(data)->toplevels_[handle].pendingAppId = appId;
    }
    static void stated(void* data, Handle* handle, wl_array* states) {
        bool activated = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) activated = true;
        }
        static_cast<ToplevelActivity*>(data)->toplevels_[handle].pendingActivated = activated;
    }
    // Title, id and state come in pieces; "done" says they belong together.
    static void done(void* data, Handle* handle) {
        auto* self = static_cast<ToplevelActivity*>(data);
        Toplevel& t = self->toplevels_[handle];
        const bool shown = t.activated || t.pendingActivated;
        t.title = t.pendingTitle;
        t.appId = t.pendingAppId;
        t.activated = t.pendingActivated;
        if (shown) self->changes_.notify();
    }
    static void closed(void* data, Handle* handle) {
        auto* self = static_cast<ToplevelActivity*>(data);
        const bool shown = self->toplevels_[handle].activated;
        self->toplevels_.erase(handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        if (shown) self->changes_.notify();
    }

    wl_display* display_;
    std::unique_ptr<WaylandIdle> idle_;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::map<Handle*, Toplevel> toplevels_;
    unsigned long nextId_ = 0;
    ChangeNotifier changes_;
};

}  // namespace

std::unique_ptr<Activity> makeWlrootsActivity() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    return std::make_unique<ToplevelActivity>(gdk_wayland_display_get_wl_display(display), WaylandIdle::open());
}

}  // namespace ostrel::linux_desktop
