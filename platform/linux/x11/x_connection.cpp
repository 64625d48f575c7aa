#include "platform/linux/x11/x_connection.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace ostrel::linux_desktop {
namespace {

// Xlib has one error handler per process. GDK installs its own for its
// connection; ours answers for our connection and hands everything else on.
XConnection* gConnection = nullptr;
XErrorHandler gPreviousHandler = nullptr;

struct XSource {
    GSource base;
    XConnection* owner;
};

const char* displayName() {
    GdkDisplay* gdk = gdk_display_get_default();
    if (gdk && GDK_IS_X11_DISPLAY(gdk)) return DisplayString(gdk_x11_display_get_xdisplay(gdk));
    return nullptr;  // Xlib falls back to $DISPLAY
}

}  // namespace

std::unique_ptr<XConnection> XConnection::open() {
    Display* display = XOpenDisplay(displayName());
    if (!display) return nullptr;
    return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::XConnection(Display* display) : display_(display) {
    gConnection = this;
    gPreviousHandler = XSetErrorHandler(&XConnection::onError);

    static GSourceFuncs funcs = {
        &XConnection::prepare, &XConnection::check, &XConnection::dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(XSource));
    reinterpret_cast<XSource*>(source_)->owner = this;
    poll_.fd = ConnectionNumber(display_);
    poll_.events = G_IO_IN | G_IO_HUP | G_IO_ERR;
    g_source_add_poll(source_, &poll_);
    g_source_set_can_recurse(source_, FALSE);
    g_source_attach(source_, nullptr);
}

XConnection::~XConnection() {
    g_source_destroy(source_);
    g_source_unref(source_);
    // Closing releases every grab and selection this connection made.
    XCloseDisplay(display_);
    if (gConnection == this) {
        XSetErrorHandler(gPreviousHandler);
        gConnection = nullptr;
    }
}

Atom XConnection::atom(const char* name) {
    auto [it, fresh] = atoms_.try_emplace(name, None);
    if (fresh) it->second = XInternAtom(display_, name, False);
    return it->second;
}

int XConnection::listen(Listener listener) {
    listeners_.emplace(++nextListener_, std::move(listener));
    return nextListener_;
}

void XConnection::unlisten(int id) { listeners_.erase(id); }

void XConnection::drain() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // A listener may remove itself (or another) while handling the event.
        for (auto it = listeners_.begin(); it != listeners_.end();) {
            auto current = it++;
            current->second(event);
        }
    }
}

// Events that an Xlib call already read off the socket sit in the queue with
// nothing left to poll, so the queue is checked before and after polling.
gboolean XConnection::prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return XQLength(reinterpret_cast<XSource*>(source)->owner->display_) > 0;
}

gboolean XConnection::check(GSource* source) {
    XConnection* self = reinterpret_cast<XSource*>(source)->owner;
    return (self->poll_.revents & G_IO_IN) || XQLength(self->display_) > 0;
}

gboolean XConnection::dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<XSource*>(source)->owner->drain();
    return G_SOURCE_CONTINUE;
}

int XConnection::onError(Display* display, XErrorEvent* error) {
    if (!gConnection || display != gConnection->display_) {
        return gPreviousHandler ? gPreviousHandler(display, error) : 0;
    }
    if (gConnection->trapDepth_ > 0) {
        if (gConnection->trappedError_ == Success) gConnection->trappedError_ = error->error_code;
    } else {
        g_debug("X error %d on request %d", error->error_code, error->request_code);
    }
    return 0;
}

XErrorTrap::XErrorTrap(XConnection& connection) : connection_(connection), outerError_(connection.trappedError_) {
    ++connection_.trapDepth_;
    connection_.trappedError_ = Success;
}

XErrorTrap::~XErrorTrap() {
    XSync(connection_.display_, False);
    --connection_.trapDepth_;
    connection_.trappedError_ = outerError_;
}

int XErrorTrap::sync() {
    XSync(connection_.display_, False);
    return connection_.trappedError_;
}

}  // namespace ostrel::linux_desktop
