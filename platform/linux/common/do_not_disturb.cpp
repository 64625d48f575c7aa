// Do Not Disturb through the switch of the notification server that runs,
// found by the name it gives: GNOME Shell's show-banners setting, Plasma's
// inhibition, dunst's pause, mako's do-not-disturb mode. A server not
// listed, or none, leaves it unavailable rather than guessing.
#include <array>
#include <sstream>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// Finds which notification server answers on the session bus and maps its name to one of four
// backends, or to none. Reading, silencing and restoring then go through a GSettings key, a D-Bus
// inhibition or a command-line tool. The backend is chosen once, at construction, with a blocking
// call; inhibitions and tools run asynchronously and need the main loop to deliver their results.
// A caller reads the setting before silencing and hands it back, with the backend's name, to
// restore, so a restore can also follow a different run.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The answer decides the page's house rules, so it is waited for, briefly.
constexpr int kAskMs = 1000;
// Longer than kAskMs because these calls are asynchronous and hold nothing up.
constexpr int kCallMs = 3000;
constexpr guint kToolMs = 2000;
constexpr const char* kGnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* kGnomeKey = "show-banners";
constexpr const char* kMakoMode = "do-not-disturb";

// GNOME's setting, only where its schema is installed: GSettings aborts on an unknown one.
GObjectPtr<GSettings> gnomeSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    // TRUE also searches the parent sources, so a schema installed system-wide is found. The key
    // is checked too, since GSettings aborts on an unknown key just as on an unknown schema.
    g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema || !g_settings_schema_has_key(schema, kGnomeKey)) return nullptr;
    return GObjectPtr<GSettings>(g_settings_new_full(schema, nullptr, nullptr));
}

std::string serverName(GDBusConnection* bus) {
    if (!bus) return "";
    g_autoptr(GError) error = nullptr;
    // kName is both the bus name and the interface. NO_AUTO_START keeps the question from
    // launching a server that is not running, and a reply of another type than four strings counts
    // as an error.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, kName, kPath, kName, "GetServerInformation", nullptr,
                                                            G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                            kAskMs, nullptr, &error);
    if (!reply) {
        g_debug("no Do Not Disturb: no notification server answers: %s", error->message);
        return "";
    }
    const gchar* name = nullptr;
    // The & formats lend pointers into the reply, so the name is copied into the returned string
    // before the reply is released.
    g_variant_get(reply, "(&s&s&s&s)", &name, nullptr, nullptr, nullptr);
    return name;
}

// The one place that picks the backend, by the server's own name.
std::string chooseBackend(const std::string& server, bool gnomeSchema) {
    if (server == "gnome-shell") return gnomeSchema ? "gnome" : "";
    if (server == "Plasma") return "plasma";
    if (server == "dunst") return "dunst";
    if (server == "mako") return "mako";
    return "";
}

// Runs a control tool without waiting; `done` gets its output, or none when
// it failed or took longer than kToolMs.
void runTool(std::vector<const char*> argv, std::function<void(std::optional<std::string>)> done) {
    // g_subprocess_newv reads up to a null entry. It spawns before returning, so the argument
    // strings need to live only until then.
    argv.push_back(nullptr);
    g_autoptr(GError) error = nullptr;
    GSubprocess* child =
        g_subprocess_newv(argv.data(),
                          GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), &error);
    if (!child) {
        g_debug("Do Not Disturb: %s: %s", argv[0], error->message);
        if (done) done(std::nullopt);
        return;
    }
    // Keeps the child, the callback and the timer together until the tool ends. The completion
    // callback alone deletes it; the timeout only kills the child, which makes the completion
    // arrive.
    struct Run {
        GObjectPtr<GSubprocess> child;
        std::function<void(std::optional<std::string>)> done;
        guint timer = 0;
    };
    auto* run = new Run{GObjectPtr<GSubprocess>(child), std::move(done)};
    run->timer = g_timeout_add(
        kToolMs,
        [](gpointer data) {
            auto* r = static_cast<Run*>(data);
            // Cleared because returning G_SOURCE_REMOVE ends this source: the completion callback
            // must not remove the same id again.
            r->timer = 0;
            g_subprocess_force_exit(r->child.get());
            return G_SOURCE_REMOVE;
        },
        run);
    g_subprocess_communicate_utf8_async(
        child, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Run> r(static_cast<Run*>(data));
            if (r->timer) g_source_remove(r->timer);
            g_autofree gchar* out = nullptr;
            const bool ran = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr);
            // A killed tool did not exit by itself, so a timeout ends here as a failure, just like
            // a non-zero exit status.
            const bool ok = ran && g_subprocess_get_if_exited(r->child.get()) &&
                            g_subprocess_get_exit_status(r->child.get()) == 0;
            if (r->done) r->done(ok ? std::optional<std::string>(out ? out : "") : std::nullopt);
        },
        run);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // For "true\n" first is 0 and the last kept character is at 3, so 3 - 0 + 1 = 4 characters
    // remain: "true".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Expects one mode per line and compares whole lines: "default\ndo-not-disturb\n" matches on its
// second line, while a longer name that merely contains the mode does not.
bool listsMode(const std::string& modes) {
    std::istringstream lines(modes);
    for (std::string line; std::getline(lines, line);)
        if (trimmed(line) == kMakoMode) return true;
    return false;
}

// Plasma lifts an inhibition when its holder goes, so it needs no saving
// across runs; within one, the cookie lifts it.
class PlasmaInhibition {
public:
    // `bus` outlives it.
    explicit PlasmaInhibition(GDBusConnection* bus) : bus_(bus) {}

    void hold() {
        // One inhibition at most: a second request would overwrite the first cookie, and the first
        // inhibition could then no longer be lifted.
        if (!bus_ || state_->asking || state_->cookie) return;
        state_->asking = true;
        state_->liftOnAnswer = false;
        g_dbus_connection_call(bus_, kName, kPath, kName, "Inhibit",
                               g_variant_new("(ss@a{sv})", "org.ostrel.Ostrel", "Focus block",
                                             g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, &PlasmaInhibition::held,
                               new std::shared_ptr<State>(state_));
    }

    void lift() {
        // Until the answer comes there is no cookie to give back, so the wish is only noted and
        // held() carries it out.
        if (state_->asking) {
            state_->liftOnAnswer = true;
        } else if (state_->cookie) {
            unInhibit(bus_, state_->cookie);
            state_->cookie = 0;
        }
    }

private:
    // Shared with the pending call through a heap copy of the shared_ptr, so an answer that
    // arrives after the PlasmaInhibition is gone still has a place to write. A cookie of 0 means
    // none is held.
    struct State {
        bool asking = false;
        bool liftOnAnswer = false;
        guint32 cookie = 0;
    };
    static void unInhibit(GDBusConnection* bus, guint32 cookie) {
        g_dbus_connection_call(bus, kName, kPath, kName, "UnInhibit", g_variant_new("(u)", cookie), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, nullptr, nullptr);
    }

    static void held(GObject* source, GAsyncResult* result, gpointer data) {
        // Takes over the copy made in hold(), freeing it on each way out.
        std::unique_ptr<std::shared_ptr<State>> kept(static_cast<std::shared_ptr<State>*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        State& state = **kept;
        state.asking = false;
        if (!reply) {
            g_debug("Do Not Disturb: Plasma's Inhibit: %s", error->message);
            return;
        }
        g_variant_get(reply, "(u)", &state.cookie);
        if (state.liftOnAnswer) {
            unInhibit(G_DBUS_CONNECTION(source), state.cookie);
            state.cookie = 0;
        }
    }

    GDBusConnection* bus_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class ServerSwitch final : public DoNotDisturb {
public:
    // bus_ must be declared before plasma_, which receives its raw pointer here; reverse
    // destruction then also lets the bus go last.
    ServerSwitch() : bus_(sessionBus()), plasma_(bus_.get()) {
        gnome_ = gnomeSettings();
        how_ = chooseBackend(serverName(bus_.get()), gnome_ != nullptr);
        g_debug("Do Not Disturb: %s", how_.empty() ? "not available" : how_.c_str());
    }
    ~ServerSwitch() override {
        // A restore written at quit must reach the disk before the process ends.
        if (gnome_) g_settings_sync();
        // GDBus sends from a worker thread, so an UnInhibit queued just before quitting could be
        // lost with the process.
        if (bus_) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
    }
    ServerSwitch(const ServerSwitch&) = delete;
    ServerSwitch& operator=(const ServerSwitch&) = delete;

    std::string how() const override { return how_; }

    // The callback may run before this returns (GNOME, Plasma, no backend, a tool that cannot
    // start) or later from the main loop. The text is the backend's own: "true" means banners
    // shown for GNOME but paused for dunst. No value means the setting could not be read.
    void read(ReadHandler done) override {
        if (how_ == "gnome") {
            done(g_settings_get_boolean(gnome_.get(), kGnomeKey) ? "true" : "false");
        } else if (how_ == "plasma") {
            done("");
        } else if (how_ == "dunst") {
            runTool({"dunstctl", "is-paused"}, [done](std::optional<std::string> out) {
                if (!out) return done(std::nullopt);
                const std::string paused = trimmed(*out);
                done(paused == "true" || paused == "false" ? std::optional(paused) : std::nullopt);
            });
        } else if (how_ == "mako") {
            runTool({"makoctl", "mode"}, [done](std::optional<std::string> out) {
                done(out ? std::optional<std::string>(listsMode(*out) ? "on" : "off") : std::nullopt);
            });
        } else {
            done(std::nullopt);
        }
    }

    void silence() override {
        if (how_ == "gnome") {
            g_settings_set_boolean(gnome_.get(), kGnomeKey, FALSE);
            g_settings_sync();
        } else if (how_ == "plasma") {
            plasma_.hold();
        } else if (how_ == "dunst") {
            runTool({"dunstctl", "set-paused", "true"}, nullptr);
        } else if (how_ == "mako") {
            // -a adds the mode beside those already active, so restore can take out just this one
            // with -r.
            runTool({"makoctl", "mode", "-a", kMakoMode}, nullptr);
        }
    }

    // Goes by the saved backend name, not how_. False means the bus was unusable and nothing was
    // tried; true does not promise a change, since an unknown setting is skipped and tools are not
    // waited for.
    bool restore(const std::string& how, const std::string& setting) override {
        // GNOME's setting is written through the session's bus, and the tools talk over it.
        if (how != "plasma" && (!bus_ || g_dbus_connection_is_closed(bus_.get()))) return false;
        if (how == "gnome") {
            // Also after a crash on another desktop: the setting is the user's wherever it is read.
            if (!gnome_) gnome_ = gnomeSettings();
            if (!gnome_ || (setting != "true" && setting != "false")) return true;
            g_settings_set_boolean(gnome_.get(), kGnomeKey, setting == "true");
            g_settings_sync();
        } else if (how == "plasma") {
            plasma_.lift();
        } else if (how == "dunst") {
            if (setting == "true" || setting == "false") runTool({"dunstctl", "set-paused", setting.c_str()}, nullptr);
        } else if (how == "mako") {
            // A saved "on" means the mode was active before silence(), so it stays.
            if (setting == "off") runTool({"makoctl", "mode", "-r", kMakoMode}, nullptr);
        }
        return true;
    }

private:
    GObjectPtr<GDBusConnection> bus_;
    GObjectPtr<GSettings> gnome_;
    PlasmaInhibition plasma_;
    std::string how_;
};

}  // namespace

std::unique_ptr<DoNotDisturb> makeDoNotDisturb() { return std::make_unique<ServerSwitch>(); }

}  // namespace ostrel::linux_desktop
