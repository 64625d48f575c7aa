// The application in front, its window title, idle time and scrolling, read
// on the private X connection: _NET_ACTIVE_WINDOW and the window's
// properties, the screen saver extension, and XInput2 raw button events.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "base/app_identity.h"
#include "platform/linux/common/application_id.h"
#include "platform/linux/x11/x11.h"

namespace ostrel::linux_desktop {

namespace {

class XScrollMonitor final : public ScrollWatch {
public:
    XScrollMonitor(XConnection& x, int opcode, std::function<void(double, double)> onScroll)
        : x_(x), opcode_(opcode), onScroll_(std::move(onScroll)) {
        select(true);
        listener_ = x_.listen([this](XEvent& event) { handle(event); });
    }
    ~XScrollMonitor() override {
        x_.unlisten(listener_);
        select(false);
    }

private:
    void select(bool on) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (on) XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XErrorTrap trap(x_);
        XISelectEvents(x_.display(), x_.root(), &mask, 1);
    }

    // Buttons 4 and 5 scroll up and down, 6 and 7 left and right; smooth
    // scrolling devices send them too, marked as emulated.
    void handle(XEvent& event) {
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_ || cookie->evtype != XI_RawButtonPress) return;
        if (!XGetEventData(x_.display(), cookie)) return;
        const int button = static_cast<XIRawEvent*>(cookie->data)->detail;
        XFreeEventData(x_.display(), cookie);
        if (button == 4) onScroll_(0, 1);
        if (button == 5) onScroll_(0, -1);
        if (button == 6) onScroll_(1, 0);
        if (button == 7) onScroll_(-1, 0);
    }

    XConnection& x_;
    int opcode_;
    std::function<void(double, double)> onScroll_;
    int listener_ = 0;
};

class NoScroll final : public ScrollWatch {};

// Idle time from the screen saver extension. Asking costs a round trip to the
// server, which wakes Ostrel once more every second for nothing while the
// input rests; so once a rest is under way, an alarm on the sync extension's
// IDLETIME counter says when it ends, and until then the rest is counted here.
class XIdle {
public:
    explicit XIdle(XConnection& x) : x_(x) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XScreenSaverQueryExtension(x_.display(), &event, &error)) return;
        info_.reset(XScreenSaverAllocInfo());
        if (!XSyncQueryExtension(x_.display(), &syncEvent_, &error) || !XSyncInitialize(x_.display(), &major, &minor)) {
            return;
        }
        int count = 0;
        XSyncSystemCounter* counters = XSyncListSystemCounters(x_.display(), &count);
        for (int i = 0; i < count; ++i) {
            if (g_str_equal(counters[i].name, "IDLETIME")) counter_ = counters[i].counter;
        }
        if (counters) XSyncFreeSystemCounterList(counters);
        if (counter_ != None) listener_ = x_.listen([this](XEvent& e) { alarmed(e); });
    }
    ~XIdle() {
        if (listener_) x_.unlisten(listener_);
        if (alarm_ != None) XSyncDestroyAlarm(x_.display(), alarm_);
    }
    XIdle(const XIdle&) = delete;
    XIdle& operator=(const XIdle&) = delete;

    bool available() const { return bool(info_); }
    // Whether the end of a rest is told, through onRestEnded.
    bool alarmed() const { return counter_ != None; }
    void onRestEnded(std::function<void()> ended) { ended_ = std::move(ended); }

    double seconds() {
        x_.drain();  // an alarm already sent ends the rest first
        const gint64 now = g_get_monotonic_time();
        if (restSince_ && now - askedAt_ < kTrustUs) return double(now - *restSince_) / G_USEC_PER_SEC;
        // Armed before the question, in the same round trip: a rest the
        // answer shows had begun before the alarm watched, so its end fires it.
        if (counter_ != None) arm();
        if (!XScreenSaverQueryInfo(x_.display(), x_.root(), info_.get())) return 0;
        askedAt_ = now;
        restSince_.reset();
        if (alarm_ != None && info_->idle >= kRestMs) restSince_ = now - gint64(info_->idle) * 1000;
        return double(info_->idle) / 1000.0;
    }

private:
    // Fires when the idle time falls from a second or more back under it:
    // the first input after a rest.
    static constexpr int kRestMs = 1000;
    // A server whose alarm never came would leave a rest counted for ever:
    // the server is asked again after this long all the same.
    static constexpr gint64 kTrustUs = 30 * G_USEC_PER_SEC;

    void arm() {
        XSyncAlarmAttributes attributes{};
        attributes.trigger.counter = counter_;
        attributes.trigger.value_type = XSyncAbsolute;
        attributes.trigger.test_type = XSyncNegativeTransition;
        XSyncIntToValue(&attributes.trigger.wait_value, kRestMs);
        XSyncIntToValue(&attributes.delta, 0);
        attributes.events = True;
        const unsigned long fields = XSyncCACounter | XSyncCAValueType | XSyncCATestType | XSyncCAValue | XSyncCADelta |
                                     XSyncCAEvents;
        if (alarm_ == None) {
            alarm_ = XSyncCreateAlarm(x_.display(), fields, &attributes);
        } else {
            XSyncChangeAlarm(x_.display(), alarm_, fields, &attributes);
        }
    }

    void alarmed(const XEvent& event) {
        if (event.type != syncEvent_ + XSyncAlarmNotify) return;
        if (reinterpret_cast<const XSyncAlarmNotifyEvent&>(event).alarm != alarm_) return;
        restSince_.reset();
        if (ended_) ended_();
    }

    XConnection& x_;
    XPtr<XScreenSaverInfo> info_;
    int syncEvent_ = 0;
    XSyncCounter counter_ = None;
    XSyncAlarm alarm_ = None;
    int listener_ = 0;
    std::optional<gint64> restSince_;  // monotonic µs; none unless the alarm watches the rest
    gint64 askedAt_ = 0;
    std::function<void()> ended_;
};

class XActivity final : public Activity {
public:
    explicit XActivity(XConnection* x) : x_(x) {
        if (!x_) return;
        int event = 0, error = 0;
        idle_ = std::make_unique<XIdle>(*x_);
        idle_->onRestEnded([this] { changes_.notify(); });
        hasXRes_ = XResQueryExtension(x_->display(), &event, &error);
        int major = 2, minor = 2;
        if (XQueryExtension(x_->display(), "XInputExtension", &xiOpcode_, &event, &error) &&
            XIQueryVersion(x_->display(), &major, &minor) != Success) {
            xiOpcode_ = 0;
        }
        listener_ = x_->listen([this](XEvent& e) { propertyChanged(e); });
        watchRoot();
    }
    ~XActivity() override {
        if (x_) x_->unlisten(listener_);
    }

    // The active window and its title are read again only after the window
    // manager or the window says they changed, so a sample costs no round
    // trip for them.
    std::optional<RunningApp> activeApplication() override {
        if (!x_) return std::nullopt;
        x_->drain();
        if (!activeKnown_) {
            XErrorTrap trap(*x_);
            active_ = windowProperty(x_->root(), "_NET_ACTIVE_WINDOW");
            activeKnown_ = trap.sync() == Success;
        }
        // The window manager may go on naming a window that is gone when
        // nothing else took the focus: then the focus tells, or nothing.
        const Window front = active_ != None && active_ == gone_ ? focusedClient() : active_;
        if (front == None) return std::nullopt;
        // A window keeps its owner for life: look it up once.
        if (front != seen_.window) {
            // The window left behind may be gone already: its error must not
            // count against the one in front.
            if (seen_.window != None) {
                XErrorTrap untrack(*x_);
                XSelectInput(x_->display(), seen_.window, NoEventMask);
            }
            XErrorTrap trap(*x_);
            XSelectInput(x_->display(), front, PropertyChangeMask | StructureNotifyMask);
            auto app = viewable(front) ? describe(front) : std::nullopt;
            titleKnown_ = false;
            if (trap.sync() != Success || !app) {
                if (front == active_) gone_ = front;
                seen_ = RunningApp{};
                return std::nullopt;
            }
            seen_ = *app;
        }
        return seen_;
    }

    std::string windowTitle(const RunningApp& app) override {
        if (!x_ || app.window == None) return "";
        const bool watched = app.window == seen_.window;
        if (watched && titleKnown_) return title_;
        XErrorTrap trap(*x_);
        auto title = textProperty(app.window, "_NET_WM_NAME", x_->atom("UTF8_STRING"));
        if (!title) title = legacyName(app.window);
        if (trap.sync() != Success) return "";
        if (watched) {
            title_ = title.value_or("");
            titleKnown_ = true;
        }
        return title.value_or("");
    }

    double idleSeconds() override { return idle_ && idle_->available() ? idle_->seconds() : 0; }

    std::unique_ptr<ScrollWatch> watchScroll(std::function<void(double, double)> onScroll) override {
        if (!x_ || !xiOpcode_) return std::make_unique<NoScroll>();
        return std::make_unique<XScrollMonitor>(*x_, xiOpcode_, std::move(onScroll));
    }

    // Input ends a rest through the sync alarm; the window manager and the
    // window in front say what changes through their properties.
    std::unique_ptr<ChangeWatch> watchChanges(std::function<void()> changed) override {
        if (!x_ || !idle_->available() || !idle_->alarmed()) return nullptr;
        return changes_.watch(std::move(changed));
    }

    void minimize(const RunningApp& app) override {
        if (!x_) return;
        XErrorTrap trap(*x_);
        for (Window w : clientWindows()) {
            if (w == app.window || (app.pid > 0 && pidOf(w) == app.pid)) {
                g_debug("minimising window 0x%lx", w);
                XIconifyWindow(x_->display(), w, DefaultScreen(x_->display()));
            }
        }
        trap.sync();
    }

private:
    // Another user of the connection may have selected events on the root
    // already: add to its mask, never replace it.
    void watchRoot() {
        XErrorTrap trap(*x_);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x_->display(), x_->root(), &attributes)) return;
        XSelectInput(x_->display(), x_->root(), attributes.your_event_mask | PropertyChangeMask);
    }

    void propertyChanged(const XEvent& event) {
        // A window given up as gone can come back: some programs (Firefox
        // among them) unmap their first window and map it again while
        // starting. The window manager may then name it active without ever
        // rewriting the property, so only the map tells.
        if (event.type == MapNotify && event.xmap.window == gone_ && gone_ != None) {
            g_debug("window 0x%lx is back", gone_);
            gone_ = None;
            changes_.notify();
            return;
        }
        if ((event.type == DestroyNotify && event.xdestroywindow.window == seen_.window) ||
            (event.type == UnmapNotify && event.xunmap.window == seen_.window)) {
            g_debug("window 0x%lx in front is gone", seen_.window);
            if (seen_.window == active_) gone_ = active_;
            seen_ = RunningApp{};
            changes_.notify();
            return;
        }
        if (event.type != PropertyNotify) return;
        const XPropertyEvent& p = event.xproperty;
        // Written anew, the property may name a new window that was given
        // the id of one gone before: the server hands ids out again.
        if (p.window == x_->root() && p.atom == x_->atom("_NET_ACTIVE_WINDOW")) {
            activeKnown_ = false;
            gone_ = None;
            changes_.notify();
        }
        if (p.window == seen_.window && (p.atom == x_->atom("_NET_WM_NAME") || p.atom == XA_WM_NAME)) {
            titleKnown_ = false;
            changes_.notify();
        }
    }

    // The window manager can name a window that is withdrawn or destroyed.
    bool viewable(Window w) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x_->display(), w, &attributes) && attributes.map_state == IsViewable;
    }

    std::optional<RunningApp> describe(Window w) {
        RunningApp app;
        app.window = w;
        app.pid = pidOf(w);
        if (app.pid == getpid()) {
            app.name = kAppName;
            app.appId = kAppId;
            return app;
        }
        std::optional<std::string> instance, klass;
        XClassHint hint{};
        if (XGetClassHint(x_->display(), w, &hint)) {
            if (hint.res_name) instance = hint.res_name;
            if (hint.res_class) klass = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        auto gtkId = textProperty(w, "_GTK_APPLICATION_ID", x_->atom("UTF8_STRING"));
        app.appId = applicationId(gtkId, flatpakId(app.pid), instance, klass);
        if (app.appId) app.name = nameOf(*app.appId, klass, instance);
        if (app.name.empty()) app.name = klass.value_or(instance.value_or(""));
        return app;
    }

    const std::string& nameOf(const std::string& id, const std::optional<std::string>& klass,
                              const std::optional<std::string>& instance) {
        auto [it, fresh] = names_.try_emplace(id);
        if (fresh) it->second = desktopName(id, klass, instance).value_or("");
        return it->second;
    }

    // The server knows the pid of a local client for certain; a sandboxed
    // one (Flatpak) writes the pid from inside its own namespace into
    // _NET_WM_PID, which is left for clients the server cannot see.
    int pidOf(Window w) {
        XResClientIdSpec owner{w, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        int pid = 0;
        if (hasXRes_ && XResQueryClientIds(x_->display(), 1, &owner, &count, &values) == Success) {
            for (long i = 0; i < count && pid <= 0; ++i) {
                if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID) pid = XResGetClientPid(&values[i]);
            }
            XResClientIdsDestroy(count, values);
        }
        if (pid > 0) return pid;
        if (auto wmPid = cardinalProperty(w, "_NET_WM_PID")) return int(*wmPid);
        return 0;
    }

    // The managed window holding the input focus (or one of its children);
    // none when the focus is on the root or the window manager's own windows.
    Window focusedClient() {
        XErrorTrap trap(*x_);
        Window focus = None;
        int revert = 0;
        XGetInputFocus(x_->display(), &focus, &revert);
        const std::vector<Window> clients = clientWindows();
        for (int depth = 0; depth < 8 && focus != None && focus != PointerRoot && focus != x_->root(); ++depth) {
            if (focus != gone_ && std::find(clients.begin(), clients.end(), focus) != clients.end()) return focus;
            Window root = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(x_->display(), focus, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            focus = parent;
        }
        return None;
    }

    std::vector<Window> clientWindows() {
        std::vector<Window> out;
        for (unsigned long w : longs(x_->root(), "_NET_CLIENT_LIST", XA_WINDOW)) out.push_back(Window(w));
        return out;
    }

    std::vector<unsigned long> longs(Window w, const char* name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* raw = nullptr;
        if (XGetWindowProperty(x_->display(), w, x_->atom(name), 0, 4096, False, type, &actual, &format, &count, &after,
                               &raw) != Success) {
            return {};
        }
        XPtr<unsigned char> data(raw);
        if (actual != type || format != 32 || !data) return {};
        auto* values = reinterpret_cast<unsigned long*>(data.get());
        return {values, values + count};
    }

    Window windowProperty(Window w, const char* name) {
        auto values = longs(w, name, XA_WINDOW);
        return values.empty() ? None : Window(values.front());
    }

    std::optional<unsigned long> cardinalProperty(Window w, const char* name) {
        auto values = longs(w, name, XA_CARDINAL);
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    std::optional<std::string> textProperty(Window w, const char* name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* raw = nullptr;
        if (XGetWindowProperty(x_->display(), w, x_->atom(name), 0, 1 << 16, False, type, &actual, &format, &count,
                               &after, &raw) != Success) {
            return std::nullopt;
        }
        XPtr<unsigned char> data(raw);
        if (actual != type || format != 8 || !data) return std::nullopt;
        std::string text(reinterpret_cast<char*>(data.get()), count);
        if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::nullopt;
        return text;
    }

    // WM_NAME, which xterm and other old clients set alone, in whatever
    // encoding the client chose.
    std::optional<std::string> legacyName(Window w) {
        XTextProperty property{};
        if (!XGetWMName(x_->display(), w, &property) || !property.value) return std::nullopt;
        XPtr<unsigned char> value(property.value);
        char** list = nullptr;
        int count = 0;
        std::optional<std::string> out;
        if (Xutf8TextPropertyToTextList(x_->display(), &property, &list, &count) >= Success && list) {
            if (count > 0 && list[0]) out = list[0];
            XFreeStringList(list);
        }
        return out;
    }

    XConnection* x_;
    std::unique_ptr<XIdle> idle_;
    bool hasXRes_ = false;
    int xiOpcode_ = 0;
    int listener_ = 0;
    bool activeKnown_ = false;
    Window active_ = None;
    Window gone_ = None;  // destroyed, withdrawn or unreadable while in front
    RunningApp seen_;     // the application of the active window, watched for title changes
    bool titleKnown_ = false;
    std::string title_;
    std::map<std::string, std::string> names_;
    ChangeNotifier changes_;
};

}  // namespace

std::unique_ptr<Activity> makeActivity(XConnection* x) { return std::make_unique<XActivity>(x); }

}  // namespace ostrel::linux_desktop
