// Hot keys on KDE Plasma: Wayland gives no client the keyboard of another,
// so the keys are registered with KDE's global shortcut service, which
// signals the press on the session bus. The user can rebind them in the
// system settings; a key bound there wins over the one asked for here.
#include <gio/gio.h>

#include <cstdlib>
#include <string>

#include "base/app_identity.h"
#include "platform/linux/kde/kde.h"
#include "platform/linux/kde/qt_keys.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kService = "org.kde.kglobalaccel";
constexpr const char* kComponent = "ostrel";
// setShortcut's flags
constexpr guint32 kIsDefault = 1, kSetPresent = 2;
constexpr int kAnswerMs = 2000;
constexpr gint64 kQuietUs = 60 * G_USEC_PER_SEC;

GVariant* actionId(uint32_t id) {
    const std::string name = "hotkey-" + std::to_string(id);
    const std::string friendly = std::string(kAppName) + " hot key " + std::to_string(id);
    const gchar* parts[] = {kComponent, name.c_str(), kAppName, friendly.c_str(), nullptr};
    return g_variant_new_strv(parts, -1);
}

class KdeHotKeys;

class KdeHotKey final : public HotKey {
public:
    KdeHotKey(KdeHotKeys& owner, uint32_t id) : owner_(owner), id_(id) {}
    ~KdeHotKey() override;

private:
    KdeHotKeys& owner_;
    uint32_t id_;
};

class KdeHotKeys final : public HotKeys {
public:
    explicit KdeHotKeys(GDBusConnection* bus) : bus_(bus) {}
    ~KdeHotKeys() override {
        if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        if (bus_) g_object_unref(bus_);
    }
    KdeHotKeys(const KdeHotKeys&) = delete;
    KdeHotKeys& operator=(const KdeHotKeys&) = delete;

    void setHandler(std::function<void(uint32_t)> pressed) override { handler_ = std::move(pressed); }

    std::unique_ptr<HotKey> registerHotKey(KeyChord chord, uint32_t id) override {
        const std::optional<int> key = qtKeyFor(chord);
        if (!bus_ || !key) return nullptr;
        g_autoptr(GVariant) registered = call("doRegister", g_variant_new("(@as)", actionId(id)), nullptr);
        if (!registered) return nullptr;
        listen();
        const gint32 keys[] = {*key};
        auto list = [&] { return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, keys, 1, sizeof(gint32)); };
        g_autoptr(GVariant) defaulted =
            call("setShortcut", g_variant_new("(@as@aiu)", actionId(id), list(), kIsDefault), G_VARIANT_TYPE("(ai)"));
        g_autoptr(GVariant) set = call("setShortcut", g_variant_new("(@as@aiu)", actionId(id), list(), kSetPresent),
                                       G_VARIANT_TYPE("(ai)"));
        if (!set) return nullptr;
        g_autoptr(GVariant) given = g_variant_get_child_value(set, 0);
        gsize count = 0;
        const auto* bound = static_cast<const gint32*>(g_variant_get_fixed_array(given, &count, sizeof(gint32)));
        if (count == 0 || bound[0] == 0) {
            g_debug("hot key %u is taken by another program", id);
            release(id);
            return nullptr;
        }
        g_debug("hot key %u registered as Qt key 0x%x", id, bound[0]);
        return std::make_unique<KdeHotKey>(*this, id);
    }

    // Inactive keeps the user's binding for the next registration and frees the key meanwhile.
    void release(uint32_t id) {
        g_autoptr(GVariant) reply = call("setInactive", g_variant_new("(@as)", actionId(id)), nullptr);
    }

private:
    // The answer decides whether a key was given, so the call waits, but a
    // service that let one call time out is not waited on again for a while:
    // a hung one costs the start one timeout, not one for each call of each key.
    GVariant* call(const char* method, GVariant* args, const GVariantType* reply) {
        if (g_get_monotonic_time() < quietUntil_) {
            if (args) g_variant_unref(g_variant_ref_sink(args));
            return nullptr;
        }
        g_autoptr(GError) error = nullptr;
        GVariant* out = g_dbus_connection_call_sync(bus_, kService, "/kglobalaccel", "org.kde.KGlobalAccel", method,
                                                    args, reply, G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr, &error);
        if (!out) g_debug("KDE global shortcuts %s: %s", method, error->message);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            quietUntil_ = g_get_monotonic_time() + kQuietUs;
        }
        return out;
    }

    // The component's object exists once something is registered in it.
    void listen() {
        if (subscription_) return;
        g_autoptr(GVariant) path = call("getComponent", g_variant_new("(s)", kComponent), G_VARIANT_TYPE("(o)"));
        if (!path) return;
        const gchar* object = nullptr;
        g_variant_get(path, "(&o)", &object);
        subscription_ = g_dbus_connection_signal_subscribe(bus_, kService, "org.kde.kglobalaccel.Component",
                                                           "globalShortcutPressed", object, nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, &KdeHotKeys::pressed, this,
                                                           nullptr);
    }

    static void pressed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
        auto* self = static_cast<KdeHotKeys*>(data);
        const gchar *component = nullptr, *action = nullptr;
        gint64 timestamp = 0;
        g_variant_get(parameters, "(&s&sx)", &component, &action, &timestamp);
        const std::string name = action;
        const std::string prefix = "hotkey-";
        if (std::string(component) != kComponent || name.rfind(prefix, 0) != 0) return;
        const uint32_t id = uint32_t(std::strtoul(name.c_str() + prefix.size(), nullptr, 10));
        g_debug("hot key %u pressed", id);
        if (self->handler_) self->handler_(id);
    }

    GDBusConnection* bus_;
    gint64 quietUntil_ = 0;
    guint subscription_ = 0;
    std::function<void(uint32_t)> handler_;
};

KdeHotKey::~KdeHotKey() { owner_.release(id_); }

}  // namespace

std::unique_ptr<HotKeys> makeKdeHotKeys() {
    GDBusConnection* bus = sessionBus();
    if (!bus) g_debug("no session bus for KDE's global shortcuts");
    return std::make_unique<KdeHotKeys>(bus);
}

}  // namespace ostrel::linux_desktop
