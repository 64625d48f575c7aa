// Notifications through org.freedesktop.Notifications, spoken directly over
// GDBus. GNotification would need Ostrel started through its desktop entry
// to be routed back, hides whether the server draws buttons, and cannot
// replace a notification by the server's id; here each call is asynchronous
// with a timeout, so a missing or hung server costs nothing but a debug line.
#include <map>
#include <optional>

#include <glib/gi18n-lib.h>
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kTimeoutMs = 3000;
constexpr const char* kAppName = "Ostrel";
// Serves twice in send(): as the icon name and as the desktop-entry hint.
constexpr const char* kIcon = "org.ostrel.Ostrel";

// Keeps one Entry per notification id and talks to the server for it. show() stores the content
// and send() passes it on once the server's capabilities are known; sent() then records the
// server's id, which later calls use to replace or close that notification. Replies and signals
// hold only weak pointers, so one that comes after the Client is gone does nothing.
class Client : public std::enable_shared_from_this<Client> {
public:
    // Takes over the reference passed in. A null bus is allowed: nothing is then subscribed or
    // sent.
    explicit Client(GDBusConnection* bus) : bus_(bus) {}

    // Call it once a shared_ptr owns the Client: in the constructor weak_from_this() would still
    // be empty and every signal would be dropped. The heap-held weak_ptr belongs to the
    // subscription, which frees it through dropWeak().
    void subscribe() {
        if (!bus_) return;
        subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kName, kName, nullptr, kPath, nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, &Client::signalled,
                                                           new std::weak_ptr<Client>(weak_from_this()),
                                                           &Client::dropWeak);
    }

    void unsubscribe() {
        if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
        subscription_ = 0;
    }

    // The newest content wins. If a call for this id is running, the content waits in next until
    // sent() picks it up, and content already waiting there is overwritten.
    void show(const Notification& n) {
        Entry& entry = entries_[n.id];
        entry.next = n;
        // Showing again cancels a withdrawal that was waiting for the running call.
        entry.withdrawAfter = false;
        send(n.id);
    }

    void withdraw(const std::string& id) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return;
        it->second.next.reset();
        // The running Notify may bring a new server id, so closing has to wait for sent().
        if (it->second.sending) {
            it->second.withdrawAfter = true;
            return;
        }
        close(it->second.serverId);
        entries_.erase(it);
    }

    Notifications::ActionHandler handler;

private:
    enum class Capabilities { Unknown, Asking, Known };

    // One call per id at a time, so that a second notification replaces the
    // first instead of racing it to the server and showing beside it.
    struct Entry {
        // The id from the last successful Notify; 0 while the server has given none or has closed
        // the notification.
        guint32 serverId = 0;
        bool sending = false;
        bool withdrawAfter = false;
        // Content not yet handed to the server; empty when nothing waits.
        std::optional<Notification> next;
    };

    // Sends one method call and runs then with the reply, or with a null reply and the error. Both
    // are only lent to then, and are freed when it returns.
    template <typename Method>
    void call(const char* method, GVariant* args, const GVariantType* reply, Method then) {
        struct Pending {
            std::weak_ptr<Client> client;
            Method then;
        };
        g_dbus_connection_call(
            bus_.get(), kName, kPath, kName, method, args, reply, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                GError* error = nullptr;
                g_autoptr(GVariant) value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                // The lock also keeps the Client alive until then returns.
                if (auto client = pending->client.lock()) pending->then(*client, value, error);
                g_clear_error(&error);
            },
            new Pending{weak_from_this(), std::move(then)});
    }

    void send(const std::string& id) {
        if (!bus_) return;
        // The content stays in next meanwhile; answered() sends whatever waits once the
        // capabilities arrive.
        if (capabilities_ != Capabilities::Known) {
            askCapabilities();
            return;
        }
        Entry& entry = entries_[id];
        if (entry.sending || !entry.next) return;
        const Notification n = std::move(*entry.next);
        // Moving the value out leaves the optional engaged. Without the reset, sent() would take
        // it for new content and send again.
        entry.next.reset();
        entry.sending = true;

        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        if (actionsShown_) {
            // The list is flat, each id followed by its label: one action "a" labelled "B" gives
            // "default", "Show Ostrel", "a", "B".
            g_variant_builder_add(&actions, "s", "default");
            g_variant_builder_add(&actions, "s", _("Show Ostrel"));
            for (const NotificationAction& a : n.actions) {
                g_variant_builder_add(&actions, "s", a.id.c_str());
                g_variant_builder_add(&actions, "s", a.label.c_str());
            }
        }
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kIcon));
        // A serverId of 0 asks for a new notification, any other replaces the one shown; -1 leaves
        // the display time to the server.
        call("Notify",
             g_variant_new("(susssasa{sv}i)", kAppName, entry.serverId, kIcon, n.title.c_str(), n.body.c_str(),
                           &actions, &hints, -1),
             G_VARIANT_TYPE("(u)"),
             [id](Client& self, GVariant* reply, GError* error) { self.sent(id, reply, error); });
    }

    void sent(const std::string& id, GVariant* reply, GError* error) {
        auto it = entries_.find(id);
        if (it == entries_.end()) return;
        Entry& entry = it->second;
        // Must be cleared before the send() below, which returns at once for an entry still
        // sending.
        entry.sending = false;
        if (reply) {
            g_variant_get(reply, "(u)", &entry.serverId);
            failing_ = false;
        } else {
            failed("Notify", error);
            // The server may be gone, or another one came: ask anew next time.
            capabilities_ = Capabilities::Unknown;
        }
        // Checked after a failure too: serverId may then still name an earlier notification, and
        // close() ignores 0.
        if (entry.withdrawAfter) {
            close(entry.serverId);
            entries_.erase(it);
            return;
        }
        if (entry.next) send(id);
    }

    void askCapabilities() {
        // Notifications shown while the question is open share its single answer.
        if (capabilities_ == Capabilities::Asking) return;
        capabilities_ = Capabilities::Asking;
        call("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
             [](Client& self, GVariant* reply, GError* error) { self.answered(reply, error); });
    }

    void answered(GVariant* reply, GError* error) {
        if (!reply) {
            // No server: what waited is dropped, as a notice shown too late would mislead.
            failed("GetCapabilities", error);
            capabilities_ = Capabilities::Unknown;
            for (auto it = entries_.begin(); it != entries_.end();) {
                it->second.next.reset();
                // An entry with a server id can still be replaced or closed, and one still sending
                // is needed by sent(); the others have nothing left to keep.
                it = it->second.serverId || it->second.sending ? std::next(it) : entries_.erase(it);
            }
            return;
        }
        capabilities_ = Capabilities::Known;
        // Only the array is freed here, as its strings belong to reply.
        g_autofree const gchar** caps = nullptr;
        g_variant_get(reply, "(^a&s)", &caps);
        actionsShown_ = caps && g_strv_contains(caps, "actions");
        g_debug("notification server %s buttons", actionsShown_ ? "shows" : "shows no");
        std::vector<std::string> waiting;
        for (const auto& [id, entry] : entries_)
            if (entry.next) waiting.push_back(id);
        for (const std::string& id : waiting) send(id);
    }

    void close(guint32 serverId) {
        if (!serverId || !bus_) return;
        call("CloseNotification", g_variant_new("(u)", serverId), nullptr, [](Client&, GVariant*, GError*) {});
    }

    // Logged once until a call works again.
    void failed(const char* what, const GError* error) {
        // Only a successful Notify clears failing_; an answer to GetCapabilities does not.
        if (failing_) return;
        failing_ = true;
        g_debug("no notification shown: %s: %s", what, error ? error->message : "no answer");
    }

    // Entries without a shown notification all hold 0, so 0 must never match. Signals for an id
    // not found here are ignored.
    const std::string* idOf(guint32 serverId) const {
        for (const auto& [id, entry] : entries_)
            if (serverId && entry.serverId == serverId) return &id;
        return nullptr;
    }

    static void signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                          GVariant* args, gpointer data) {
        auto client = static_cast<std::weak_ptr<Client>*>(data)->lock();
        if (!client) return;
        guint32 serverId = 0;
        if (g_strcmp0(member, "ActionInvoked") == 0 && g_variant_is_of_type(args, G_VARIANT_TYPE("(us)"))) {
            const gchar* action = nullptr;
            g_variant_get(args, "(u&s)", &serverId, &action);
            const std::string* id = client->idOf(serverId);
            // The id is copied because the handler may call withdraw(), which erases the entry
            // whose key it points to.
            if (id && client->handler) client->handler(std::string(*id), action);
        } else if (g_strcmp0(member, "NotificationClosed") == 0 && g_variant_is_of_type(args, G_VARIANT_TYPE("(uu)"))) {
            guint32 reason = 0;
            g_variant_get(args, "(uu)", &serverId, &reason);
            if (const std::string* found = client->idOf(serverId)) {
                const std::string id = *found;
                Entry& entry = client->entries_[id];
                // The next Notify for this id then opens a new notification instead of naming a
                // closed one. The entry itself stays while a call runs or content waits.
                entry.serverId = 0;
                if (!entry.sending && !entry.next) client->entries_.erase(id);
            }
        }
    }

    static void dropWeak(gpointer data) { delete static_cast<std::weak_ptr<Client>*>(data); }

    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    Capabilities capabilities_ = Capabilities::Unknown;
    // Read only while capabilities_ is Known; each successful answer sets it anew.
    bool actionsShown_ = false;
    bool failing_ = false;
    std::map<std::string, Entry> entries_;
};

class FreedesktopNotifications final : public Notifications {
public:
    // Two steps, since subscribe() needs the shared_ptr to exist.
    FreedesktopNotifications() : client_(std::make_shared<Client>(sessionBus())) { client_->subscribe(); }
    ~FreedesktopNotifications() override { client_->unsubscribe(); }
    FreedesktopNotifications(const FreedesktopNotifications&) = delete;
    FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

    void show(const Notification& notification) override { client_->show(notification); }
    void withdraw(const std::string& id) override { client_->withdraw(id); }
    // Replaces any earlier handler; actions invoked while none is set are dropped.
    void onAction(ActionHandler handler) override { client_->handler = std::move(handler); }

private:
    std::shared_ptr<Client> client_;
};

}  // namespace

std::unique_ptr<Notifications> makeNotifications() { return std::make_unique<FreedesktopNotifications>(); }

}  // namespace ostrel::linux_desktop
