#pragma once
// A private Xlib connection beside GDK's. Key grabs, XInput2 selections and
// property watches live here so they never disturb GTK's own event handling;
// its events are read on the GLib main loop.
#include <X11/Xlib.h>
#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ostrel::linux_desktop {

class XConnection {
public:
    using Listener = std::function<void(XEvent&)>;

    // Opens the display GDK uses; nullptr when there is none.
    static std::unique_ptr<XConnection> open();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name);

    // Every event read from the connection goes to every listener.
    int listen(Listener listener);
    void unlisten(int id);

    // Reads what is queued now, so a caller that synced sees its events at once.
    void drain();

private:
    friend class XErrorTrap;
    explicit XConnection(Display* display);
    static gboolean prepare(GSource* source, gint* timeout);
    static gboolean check(GSource* source);
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
    static int onError(Display* display, XErrorEvent* error);

    Display* display_;
    GSource* source_ = nullptr;
    GPollFD poll_{};
    std::map<std::string, Atom> atoms_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 0;
    int trapDepth_ = 0;
    int trappedError_ = 0;
};

// Catches the X errors of the requests made in its scope: windows vanish
// between two calls, and a grab held by another client fails with BadAccess.
class XErrorTrap {
public:
    explicit XErrorTrap(XConnection& connection);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far; the first error
    // code seen in this scope, or 0 (Success).
    int sync();

private:
    XConnection& connection_;
    int outerError_;
};

// Frees what Xlib hands out (XGetWindowProperty, XFetchName...).
struct XFreeDeleter {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

}  // namespace ostrel::linux_desktop
