// The running Ostrel's object on the session bus, beside the name it owns:
// org.ostrel.Ostrel.Action(s name). The session bus is the user's own, so
// any caller on it may ask for what the user's keys do; what it may not do
// is make Ostrel do it thousands of times, or queue so much work that Ostrel
// stops answering. So each call is screened on GDBus's own thread, before it
// reaches the main loop: a repeat within a moment is answered as done, and a
// caller sending faster than a person presses keys is refused there.
#include <gio/gio.h>

#include <mutex>
#include <utility>
#include <vector>

#include "base/app_identity.h"
#include "platform/linux/common/common.h"
#include "platform/linux/common/request_gate.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kPath = "/org/ostrel/Ostrel";
constexpr const char* kInterfaceXml = "<node><interface name='org.ostrel.Ostrel'>"
                                      "<method name='Action'><arg type='s' name='name' direction='in'/></method>"
                                      "</interface></node>";

constexpr const char* kInterface = "org.ostrel.Ostrel";
// Long enough for the bus to start Ostrel when none runs (its activation
// file) and for a running one still starting up to reach its main loop.
constexpr int kAnswerMs = 20000;

bool knownAction(const std::string& name) { return name == "show" || name == "block" || name == "space"; }

// GDBus may still run a filter just after it is removed, so its state lives
// as long as the process; there is one remote control in it.
struct Screen {
    std::mutex lock;
    RequestGate gate;
    int64_t loggedUs = 0;
    unsigned refused = 0;
};

Screen& screen() {
    static auto* const screen = new Screen;
    return *screen;
}

void answer(GDBusConnection* bus, GDBusMessage* call, GDBusMessage* reply) {
    if (!(g_dbus_message_get_flags(call) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
        g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    }
    g_object_unref(reply);
}

// Runs on GDBus's worker thread for every message Ostrel's connection gets.
GDBusMessage* screenAction(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_path(message), kPath) != 0 ||
        g_strcmp0(g_dbus_message_get_member(message), "Action") != 0) {
        return message;
    }
    const char* interface = g_dbus_message_get_interface(message);
    GVariant* body = g_dbus_message_get_body(message);
    if ((interface && g_strcmp0(interface, kInterface) != 0) || !body ||
        !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
        return message;  // GDBus answers it with the error it deserves
    }
    const gchar* name = nullptr;
    g_variant_get(body, "(&s)", &name);
    const char* sender = g_dbus_message_get_sender(message);
    const int64_t now = g_get_monotonic_time();
    Screen& s = screen();
    Admission admission;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        admission = s.gate.admit(sender ? sender : "", knownAction(name) ? name : "", now);
        if (admission == Admission::TooFast) ++s.refused;
        if (s.refused && now - s.loggedUs >= G_USEC_PER_SEC) {
            g_debug("remote actions: %u refused, sent too fast (last from %s)", s.refused, sender);
            s.refused = 0;
            s.loggedUs = now;
        }
    }
    if (admission == Admission::Do) return message;
    answer(bus, message,
           admission == Admission::AlreadyDone
               ? g_dbus_message_new_method_reply(message)
               : g_dbus_message_new_method_error(message, "org.freedesktop.DBus.Error.LimitsExceeded",
                                                 "remote actions are coming too fast; try again in a moment"));
    g_object_unref(message);
    return nullptr;
}

class BusRemoteControl final : public RemoteControl {
public:
    BusRemoteControl() : bus_(sessionBus()) {
        if (!bus_) {
            g_debug("no remote actions without a session bus");
            return;
        }
        g_autoptr(GError) error = nullptr;
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&BusRemoteControl::called, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(bus_, kPath, node->interfaces[0], &vtable, this, nullptr,
                                                          &error);
        if (!registration_) {
            g_debug("remote actions not offered: %s", error->message);
            return;
        }
        filter_ = g_dbus_connection_add_filter(bus_, &screenAction, nullptr, nullptr);
    }
    ~BusRemoteControl() override {
        if (filter_) g_dbus_connection_remove_filter(bus_, filter_);
        if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
        if (bus_) g_object_unref(bus_);
    }
    BusRemoteControl(const BusRemoteControl&) = delete;
    BusRemoteControl& operator=(const BusRemoteControl&) = delete;

    // The object is on the bus before the name is taken, so a caller that
    // saw the name never finds it missing; what came before the app is kept for it.
    void setHandler(std::function<void(const std::string&)> handler) override {
        handler_ = std::move(handler);
        if (handler_) {
            for (const auto& action : std::exchange(early_, {})) handler_(action);
        }
    }

private:
    static void called(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer self) {
        const gchar* name = nullptr;
        g_variant_get(parameters, "(&s)", &name);
        auto* remote = static_cast<BusRemoteControl*>(self);
        if (!knownAction(name)) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "unknown action \"%s\": use show, block or space", name);
            return;
        }
        g_debug("remote action %s", name);
        if (remote->handler_) {
            remote->handler_(name);
        } else {
            remote->early_.emplace_back(name);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GDBusConnection* bus_ = nullptr;
    guint registration_ = 0;
    guint filter_ = 0;
    std::function<void(const std::string&)> handler_;
    std::vector<std::string> early_;
};

}  // namespace

std::unique_ptr<RemoteControl> makeRemoteControl() { return std::make_unique<BusRemoteControl>(); }

bool sendRemoteAction(const std::string& action, std::string& error) {
    g_autoptr(GError) failure = nullptr;
    g_autoptr(GDBusConnection) bus = sessionBus();
    if (bus) {
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, kAppId, kPath, kInterface, "Action",
                                                                g_variant_new("(s)", action.c_str()), nullptr,
                                                                G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr, &failure);
        if (reply) return true;
    }
    if (failure) g_dbus_error_strip_remote_error(failure);
    error = failure ? failure->message : "no session bus";
    return false;
}

}  // namespace ostrel::linux_desktop
