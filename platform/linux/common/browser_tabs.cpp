// The front tab of a browser, read on the accessibility bus: the browser's
// application (found by pid) lists its top-level frames; the frame of the
// window in front embeds the active tab's document, whose attributes hold
// the address and whose name is the page title. Every call is asynchronous,
// one read at a time, and the sample is answered from what was read last.
#include <gio/gio.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/linux/common/accessible_documents.h"
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

constexpr int kCallTimeoutMs = 400;
// A read still going after this long is given up, so a busy browser costs
// samples their address but never stalls them.
constexpr gint64 kReadDeadlineUs = 1500 * 1000;
// An address is read again this often even when the title stays, since a
// page may change its address and keep its title.
constexpr gint64 kRefreshUs = 10 * 1000 * 1000;
// A browser that answered nothing is asked on each tick a few times (Chromium
// fills its tree only once asked), then seldom.
constexpr int kEagerRetries = 4;
constexpr gint64 kSlowRetryUs = 5 * 1000 * 1000;
// The relation of a frame to the document it shows, in the bus's numbering.
constexpr guint32 kRelationEmbeds = 13;

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

struct Object {
    std::string bus;
    std::string path;
};

std::vector<Object> objectsOf(GVariant* reply) {
    std::vector<Object> out;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(reply, "(a(so))", &iter);
    const char* bus = nullptr;
    const char* path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &bus, &path)) out.push_back({bus, path});
    return out;
}

std::optional<Object> embeddedDocument(GVariant* reply) {
    g_autoptr(GVariantIter) relations = nullptr;
    g_variant_get(reply, "(a(ua(so)))", &relations);
    guint32 type = 0;
    GVariantIter* targets = nullptr;
    while (g_variant_iter_next(relations, "(ua(so))", &type, &targets)) {
        g_autoptr(GVariantIter) owned = targets;
        const char* bus = nullptr;
        const char* path = nullptr;
        if (type == kRelationEmbeds && g_variant_iter_next(owned, "(&s&o)", &bus, &path)) return Object{bus, path};
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> attributesOf(GVariant* reply) {
    std::vector<std::pair<std::string, std::string>> out;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(reply, "(a{ss})", &iter);
    const char* key = nullptr;
    const char* value = nullptr;
    while (g_variant_iter_next(iter, "{&s&s}", &key, &value)) out.emplace_back(key, value);
    return out;
}

std::string nameOf(GVariant* reply) {
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    return g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
}

using Reply = std::function<void(GVariant*)>;  // null when the call failed

// One asynchronous method call. A cancelled call answers nothing at all, so
// a completion never reaches a reader that is gone.
void call(GDBusConnection* bus, const Object& to, const char* interface, const char* method, GVariant* args,
          const char* replyType, GCancellable* cancel, Reply done) {
    g_dbus_connection_call(
        bus, to.bus.c_str(), to.path.c_str(), interface, method, args, G_VARIANT_TYPE(replyType),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Reply> done(static_cast<Reply*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            if (error) g_debug("accessibility bus: %s", error->message);
            (*done)(reply);
        },
        new Reply(std::move(done)));
}

void getName(GDBusConnection* bus, const Object& of, GCancellable* cancel, std::function<void(std::string)> done) {
    call(bus, of, kProperties, "Get", g_variant_new("(ss)", kAccessible, "Name"), "(v)", cancel,
         [done = std::move(done)](GVariant* reply) { done(reply ? nameOf(reply) : ""); });
}

// Counts the answers of calls made side by side and goes on after the last.
struct Gather {
    size_t left;
    std::function<void()> then;
    void one() {
        if (--left == 0) then();
    }
};

class AtspiBrowserTabs final : public BrowserTabs {
public:
    ~AtspiBrowserTabs() override {
        if (cancel_) g_cancellable_cancel(cancel_.get());
    }

    std::optional<BrowserTab> activeTab(const RunningApp& browser, const std::string& windowTitle) override {
        if (browser.pid <= 0 || browser.window == 0) return std::nullopt;
        Known& known = known_[browser.window];
        if (known.title != windowTitle) known = Known{.title = windowTitle, .tab = std::nullopt};
        const gint64 now = g_get_monotonic_time();
        if (cancel_ && now - startedAt_ > kReadDeadlineUs) {
            g_debug("accessibility bus: a read took too long, given up");
            g_cancellable_cancel(cancel_.get());
            cancel_.reset();
        }
        std::optional<BrowserTab> last = known.tab;  // a read may forget windows
        if (!cancel_ && now >= known.nextReadAt) start(browser, windowTitle, now);
        return last;
    }

private:
    struct Known {
        std::string title;
        std::optional<BrowserTab> tab;
        gint64 nextReadAt = 0;
        int misses = 0;
    };
    struct Read {
        int pid = 0;
        unsigned long window = 0;
        std::string title;
        std::optional<Object> frame;
    };
    // What an asynchronous GIO call hands back to its callback.
    struct Pending {
        Pending(AtspiBrowserTabs* self, std::function<void()> then, GCancellable* cancel)
            : self(self), then(std::move(then)), cancel(G_CANCELLABLE(g_object_ref(cancel))) {}
        AtspiBrowserTabs* self;
        std::function<void()> then;
        GObjectPtr<GCancellable> cancel;
    };

    void start(const RunningApp& browser, const std::string& title, gint64 now) {
        startedAt_ = now;
        cancel_.reset(g_cancellable_new());
        Read read{browser.pid, browser.window, title, std::nullopt};
        if (auto frame = frames_.find(browser.window); frame != frames_.end()) read.frame = frame->second;
        withBus([this, read] { read.frame ? readDocument(read) : findApplication(read); });
    }

    void finish(const Read& read, std::optional<BrowserTab> tab, bool named = true) {
        cancel_.reset();
        auto found = known_.find(read.window);
        if (found == known_.end() || found->second.title != read.title) return;
        Known& known = found->second;
        known.misses = tab ? 0 : known.misses + 1;
        if (tab) known.tab = std::move(tab);
        const bool settled = tab && named;
        const gint64 wait = settled ? kRefreshUs : known.misses < kEagerRetries ? 0 : kSlowRetryUs;
        known.nextReadAt = g_get_monotonic_time() + wait;
        // Windows come and go: past a few, only the one just read is kept.
        if (known_.size() > 16) {
            Known keep = std::move(known);
            known_.clear();
            known_[read.window] = std::move(keep);
        }
    }

    // The bus objects behind a failed call may be gone: look them up afresh.
    void fail(const Read& read) {
        frames_.erase(read.window);
        apps_.erase(read.pid);
        finish(read, std::nullopt);
    }

    // The accessibility bus is private: its address comes from the session
    // bus, which starts its launcher when none runs yet.
    void withBus(std::function<void()> then) {
        if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return then();
        bus_.reset();
        apps_.clear();
        frames_.clear();
        pids_.clear();
        g_bus_get(
            G_BUS_TYPE_SESSION, cancel_.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                GObjectPtr<GDBusConnection> session(g_bus_get_finish(result, nullptr));
                if (g_cancellable_is_cancelled(pending->cancel.get())) return;
                if (!session) return pending->self->finish({}, std::nullopt);
                pending->self->askAddress(session.get(), std::move(pending->then));
            },
            new Pending(this, std::move(then), cancel_.get()));
    }

    void askAddress(GDBusConnection* session, std::function<void()> then) {
        g_dbus_connection_call(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
            G_DBUS_CALL_FLAGS_NONE, 2000, cancel_.get(),
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                g_autoptr(GError) error = nullptr;
                g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (g_cancellable_is_cancelled(pending->cancel.get())) return;
                if (!reply) {
                    g_debug("no accessibility bus: %s", error->message);
                    return pending->self->finish({}, std::nullopt);
                }
                const char* address = nullptr;
                g_variant_get(reply, "(&s)", &address);
                pending->self->open(address, std::move(pending->then));
            },
            new Pending(this, std::move(then), cancel_.get()));
    }

    void open(const char* address, std::function<void()> then) {
        const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        g_dbus_connection_new_for_address(
            address, flags, nullptr, cancel_.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                g_autoptr(GError) error = nullptr;
                GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_finish(result, &error));
                if (g_cancellable_is_cancelled(pending->cancel.get())) return;
                if (!bus) {
                    g_debug("accessibility bus: %s", error->message);
                    return pending->self->finish({}, std::nullopt);
                }
                pending->self->bus_ = std::move(bus);
                pending->then();
            },
            new Pending(this, std::move(then), cancel_.get()));
    }

    // The registry lists every application on the bus; only their bus names
    // tell which process each one is.
    void findApplication(const Read& read) {
        if (auto app = apps_.find(read.pid); app != apps_.end()) return listFrames(read, app->second);
        const Object registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
        call(bus_.get(), registry, kAccessible, "GetChildren", nullptr, "(a(so))", cancel_.get(),
             [this, read](GVariant* reply) {
                 if (!reply) return fail(read);
                 auto apps = std::make_shared<std::vector<Object>>(objectsOf(reply));
                 if (apps->empty()) return finish(read, std::nullopt);
                 auto gather = std::make_shared<Gather>(Gather{apps->size(), nullptr});
                 gather->then = [this, read, apps] {
                     for (const Object& app : *apps) {
                         if (auto pid = pids_.find(app.bus); pid != pids_.end() && pid->second == read.pid) {
                             apps_[read.pid] = app;
                             return listFrames(read, app);
                         }
                     }
                     finish(read, std::nullopt);
                 };
                 for (const Object& app : *apps) lookUpPid(app.bus, gather);
             });
    }

    void lookUpPid(const std::string& name, const std::shared_ptr<Gather>& gather) {
        if (pids_.count(name)) return gather->one();
        const Object daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus"};
        call(bus_.get(), daemon, "org.freedesktop.DBus", "GetConnectionUnixProcessID",
             g_variant_new("(s)", name.c_str()), "(u)", cancel_.get(), [this, gather, name](GVariant* reply) {
                 if (reply) {
                     guint32 pid = 0;
                     g_variant_get(reply, "(u)", &pid);
                     pids_[name] = int(pid);
                 }
                 gather->one();
             });
    }

    void listFrames(const Read& read, const Object& app) {
        call(bus_.get(), app, kAccessible, "GetChildren", nullptr, "(a(so))", cancel_.get(),
             [this, read](GVariant* reply) {
                 if (!reply) return fail(read);
                 auto frames = std::make_shared<std::vector<Object>>(objectsOf(reply));
                 if (frames->empty()) return finish(read, std::nullopt);
                 auto names = std::make_shared<std::vector<std::string>>(frames->size());
                 auto gather = std::make_shared<Gather>(Gather{frames->size(), nullptr});
                 gather->then = [this, read, frames, names] {
                     auto index = frameOfWindow(*names, read.title);
                     if (!index) return finish(read, std::nullopt);
                     Read found = read;
                     found.frame = (*frames)[*index];
                     frames_[read.window] = *found.frame;
                     readDocument(found);
                 };
                 for (size_t i = 0; i < frames->size(); ++i) {
                     getName(bus_.get(), (*frames)[i], cancel_.get(), [gather, names, i](std::string name) {
                         (*names)[i] = std::move(name);
                         gather->one();
                     });
                 }
             });
    }

    void readDocument(const Read& read) {
        call(bus_.get(), *read.frame, kAccessible, "GetRelationSet", nullptr, "(a(ua(so)))", cancel_.get(),
             [this, read](GVariant* reply) {
                 if (!reply) return fail(read);
                 auto document = embeddedDocument(reply);
                 if (!document) return finish(read, std::nullopt);
                 auto tab = std::make_shared<BrowserTab>();
                 auto address = std::make_shared<std::optional<std::string>>();
                 auto gather = std::make_shared<Gather>(Gather{2, nullptr});
                 gather->then = [this, read, tab, address] {
                     if (!*address) return finish(read, std::nullopt);
                     tab->address = **address;
                     // A document still loading may have no name yet: the window's
                     // title stands in, and the tab is read again on the next tick.
                     const bool named = !tab->title.empty();
                     if (!named) tab->title = read.title;
                     finish(read, *tab, named);
                 };
                 call(bus_.get(), *document, "org.a11y.atspi.Document", "GetAttributes", nullptr, "(a{ss})",
                      cancel_.get(), [gather, address](GVariant* attributes) {
                          if (attributes) *address = documentAddress(attributesOf(attributes));
                          gather->one();
                      });
                 getName(bus_.get(), *document, cancel_.get(), [gather, tab](std::string name) {
                     tab->title = std::move(name);
                     gather->one();
                 });
             });
    }

    GObjectPtr<GDBusConnection> bus_;
    GObjectPtr<GCancellable> cancel_;  // the read in flight, if any
    gint64 startedAt_ = 0;
    std::map<unsigned long, Known> known_;  // by window
    std::map<unsigned long, Object> frames_;
    std::map<int, Object> apps_;       // by pid
    std::map<std::string, int> pids_;  // by bus name
};

}  // namespace

std::unique_ptr<BrowserTabs> makeBrowserTabs() { return std::make_unique<AtspiBrowserTabs>(); }

}  // namespace ostrel::linux_desktop
