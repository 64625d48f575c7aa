// The X11 panel. Window managers keep a focused full-screen window above
// every managed window, keep-above, utility and notification ones alike. So
// while the panel rests without the keyboard it is override-redirect, outside
// the window manager's layers, and it becomes a managed window again while it
// holds the keyboard, where focus, activation and the hand-back go through
// the window manager as for any window (and the full-screen window,
// unfocused, drops below it).
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/linux/x11/x11.h"
#include "platform/linux/x11/x_panel.h"

namespace ostrel::linux_desktop {
namespace {

// How long a window manager may take to let go of the panel.
constexpr guint kReleaseWait = 500;  // ms

}  // namespace

XPanel::XPanel(GtkWidget* content, const Rect& frame) : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_title(w, "Ostrel");
    gtk_window_set_decorated(w, FALSE);
    gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_keep_above(w, TRUE);
    gtk_window_stick(w);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    gtk_window_set_accept_focus(w, FALSE);
    gtk_window_set_focus_on_map(w, FALSE);
    makeTransparent(window_);
    clearOnDraw(window_);
    gtk_container_add(GTK_CONTAINER(window_), content);
    g_signal_connect(window_, "realize", G_CALLBACK(&XPanel::onRealize), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(&XPanel::focusLost), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_true), nullptr);  // the panel is never closed
    // GDK watches the compositing manager's selection: a compositor that starts or stops is followed.
    g_signal_connect(gtk_widget_get_screen(window_), "composited-changed", G_CALLBACK(&XPanel::compositorChanged),
                     this);
    followCompositor();
    XPanel::setFrame(frame);
}

XPanel::~XPanel() {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window_)) g_signal_handlers_disconnect_by_data(clock, this);
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
}

double XPanel::contentScale() const { return linux_desktop::contentScale(gtk_bin_get_child(GTK_BIN(window_))); }

void XPanel::setFrame(const Rect& frame) {
    frame_ = frame;
    gtk_window_move(GTK_WINDOW(window_), int(std::lround(frame.x)), int(std::lround(frame.y)));
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, int(std::lround(frame.width))),
                      std::max(1, int(std::lround(frame.height))));
}

// Raised as well: a panel already shown may sit under another always-on-top window.
void XPanel::showWithoutFocus() {
    gtk_widget_show_all(window_);
    if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_raise(gdk);
}

void XPanel::setClickShape(const ClickShape& shape) {
    shape_ = shape;
    applyShape();
    shapeGiven();
}

// A window manager may pass over a request to focus a window it has not
// shown yet (mutter does): a panel just handed back to it asks again once
// it is mapped (X11Panel::managedAgain).
void XPanel::takeKeyboard() {
    rememberActiveWindow();
    gtk_window_set_accept_focus(GTK_WINDOW(window_), TRUE);
    beforeTakingKeyboard();
    present();
}

// The window manager keeps keep-above windows over ordinary ones; raising
// puts the panel over the other keep-above windows too, and taking the
// keyboard (takeKeyboard) drops a focused full-screen window below it.
void XPanel::setLayer(PanelLayer level) {
    layer_ = level;
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (level == PanelLayer::AboveFullScreen && gdk) gdk_window_raise(gdk);
}

// To the window that had the keyboard while it still shows, else the
// topmost ordinary window left on this desktop, else to no window: never
// left on the panel, where typing goes nowhere and Ctrl+Q quits Ostrel.
void XPanel::returnKeyboard() {
    gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
    const Window previous = previous_;
    previous_ = None;
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
    GdkDisplay* display = gdk_window_get_display(gdk);
    const guint32 now = gdk_x11_get_server_time(gdk);
    GObjectPtr<GdkWindow> window;
    if (previous != None && !isMinimised(display, previous)) {
        window.reset(gdk_x11_window_foreign_new_for_display(display, previous));
    }
    if (!window) {
        if (const Window next = topmostOrdinaryWindow(display); next != None) {
            window.reset(gdk_x11_window_foreign_new_for_display(display, next));
        }
    }
    if (!window) {
        g_debug("no window to give the keyboard to");
        gdk_x11_display_error_trap_push(display);
        XSetInputFocus(gdk_x11_display_get_xdisplay(display), PointerRoot, RevertToPointerRoot, now);
        gdk_x11_display_error_trap_pop_ignored(display);
        rested();
        return;
    }
    g_debug("giving the keyboard back to 0x%lx", gdk_x11_window_get_xid(window.get()));
    gdk_window_focus(window.get(), now);
    rested();
}

// A composited page draws nothing new inside a shaped window: it paints
// only what changed in each frame, and the X server keeps no pixels of
// a window that no compositor redirects. Drawn without compositing, the
// page leaves whatever it stops drawing in place (chooseWebRendering),
// which only the cut hides. So the page is composited while a compositor
// blends the panel and drawn without it while the panel is cut. A web
// process that has composited never draws again without it: it is ended,
// and the page comes back from its saved state in a new one.
// Inside the cut the screen shows a transparent pixel as black, and the
// page drawn without compositing blends each update over the last: a
// focus ring or a hop that moves on stays behind, a shadow darkens. On
// black, opaque, each update replaces the last, and looks the same. The
// same blending keeps that black when a compositor comes and the page
// turns transparent in the web process that drew it: the panel would stay
// a black box over the desktop. So a change either way starts a new one.
void XPanel::followWithThePage() { drawPageOpaque(gtk_bin_get_child(GTK_BIN(window_)), !composited_); }

void XPanel::applyShape() {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!gdk) return;  // applied on realize
    if (shape_.mode == ClickMode::Everywhere) {
        gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
        cut(gdk, nullptr);
        return;
    }
    CairoRegion clicks = clickRegion();
    gdk_window_input_shape_combine_region(gdk, clicks.get(), 0, 0);
    // Without a compositor the transparent pixels come out black over
    // whatever lies beneath: the window is cut to what the page shows. The
    // cut follows at once: X takes clicks only inside it, so a cut that
    // waited for the page's next frame would drop clicks on a part that
    // just moved or opened.
    CairoRegion drawn = pixelsOf(shape_.hits);
    cut(gdk, composited_ ? nullptr : drawn.get());
}

// GDK hands a window's drawn shape to the X server only when the
// window's visible region changes by its own count, and once the panel
// has changed hands with the window manager it can keep an old, larger
// cut: the old card stays on screen. So the cut goes to the server
// directly, and GDK keeps drawing the whole window.
void XPanel::cut(GdkWindow* gdk, const cairo_region_t* region) {
    if (!GDK_IS_X11_WINDOW(gdk)) return;
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    const Window xid = GDK_WINDOW_XID(gdk);
    if (!region) {
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    std::vector<XRectangle> rects(size_t(cairo_region_num_rectangles(region)));
    for (size_t i = 0; i < rects.size(); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, int(i), &r);
        rects[i] = {short(r.x), short(r.y), static_cast<unsigned short>(r.width),
                    static_cast<unsigned short>(r.height)};
    }
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
}

CairoRegion XPanel::pixelsOf(const std::vector<Rect>& rects) const {
    CairoRegion region(cairo_region_create());
    for (const Rect& r : rects) {
        const PixelRect p = hitPixels(inPanelPixels(gtk_bin_get_child(GTK_BIN(window_)), r), frame_.width,
                                      frame_.height);
        const cairo_rectangle_int_t pixels{p.x, p.y, p.width, p.height};
        cairo_region_union_rectangle(region.get(), &pixels);
    }
    return region;
}

CairoRegion XPanel::clickRegion() const {
    return shape_.mode == ClickMode::Hits ? pixelsOf(shape_.hits) : CairoRegion(cairo_region_create());
}

void XPanel::followCompositor() {
    composited_ = gdk_screen_is_composited(gtk_widget_get_screen(window_));
    g_debug("compositor %s", composited_ ? "running: the panel is transparent" : "gone: the panel is shaped");
    followWithThePage();
    applyShape();
}

void XPanel::compositorChanged(GdkScreen*, XPanel* self) {
    self->followCompositor();
    self->shapeGiven();
}

void XPanel::onRealize(GtkWidget*, XPanel* self) {
    self->applyShape();
    self->realized();
}

// Keys reach the panel only while the page asked for them.
gboolean XPanel::focusLost(GtkWidget* w, GdkEvent*, XPanel* self) {
    gtk_window_set_accept_focus(GTK_WINDOW(w), FALSE);
    self->keyboardLost();
    return FALSE;
}

// The window that has the keyboard before the panel takes it, unless it is the panel.
void XPanel::rememberActiveWindow() {
    GdkWindow* own = gtk_widget_get_window(window_);
    if (!own || !GDK_IS_X11_WINDOW(own)) return;
    GdkDisplay* display = gdk_window_get_display(own);
    auto active = atoms(display, gdk_x11_get_default_root_xwindow(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active.empty() && active.front() != None && active.front() != gdk_x11_window_get_xid(own)) {
        previous_ = active.front();
    }
}

std::vector<unsigned long> XPanel::atoms(GdkDisplay* display, Window w, const char* name, Atom type, long length) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status = XGetWindowProperty(gdk_x11_display_get_xdisplay(display), w,
                                          gdk_x11_get_xatom_by_name_for_display(display, name), 0, length, False, type,
                                          &actual, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::vector<unsigned long> out;
    if (status == Success && data && actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
}

// From the top of the stacking order: a managed window of another
// process, on this desktop or all, shown, and an ordinary one (no type
// counts as ordinary).
Window XPanel::topmostOrdinaryWindow(GdkDisplay* display) {
    const Window root = gdk_x11_get_default_root_xwindow();
    const auto current = atoms(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const Atom normal = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_WINDOW_TYPE_NORMAL");
    const auto stacking = atoms(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 4096);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const Window w = *it;
        const auto pid = atoms(display, w, "_NET_WM_PID", XA_CARDINAL);
        if (!pid.empty() && pid.front() == static_cast<unsigned long>(getpid())) continue;
        const auto type = atoms(display, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (!type.empty() && type.front() != normal) continue;
        const auto desktop = atoms(display, w, "_NET_WM_DESKTOP", XA_CARDINAL);
        const bool here = desktop.empty() || current.empty() || desktop.front() == current.front() ||
                          desktop.front() == 0xFFFFFFFFul;
        if (here && !isMinimised(display, w)) return w;
    }
    return None;
}

// A minimised window stays so: focusing it would show it again.
bool XPanel::isMinimised(GdkDisplay* display, Window w) {
    const Atom hidden = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_HIDDEN");
    auto state = atoms(display, w, "_NET_WM_STATE", XA_ATOM);
    return std::find(state.begin(), state.end(), hidden) != state.end();
}

void XPanel::present() {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    gtk_window_present_with_time(GTK_WINDOW(window_), gdk ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME);
}

namespace {

// Out of the window manager's hands while it rests without the keyboard,
// so that it stays above full-screen windows.
class X11Panel final : public XPanel {
public:
    X11Panel(GtkWidget* content, const Rect& frame) : XPanel(content, frame) {
        gtk_widget_realize(window());
        gdk_window_add_filter(gtk_widget_get_window(window()), &X11Panel::ownEvent, this);
        setUnmanaged(true);
        watchStacking();
    }
    ~X11Panel() override {
        if (rest_) g_source_remove(rest_);
        if (released_) g_source_remove(released_);
        gdk_window_remove_filter(gtk_widget_get_window(window()), &X11Panel::ownEvent, this);
        if (watching_) gdk_window_remove_filter(gdk_get_default_root_window(), &X11Panel::rootEvent, this);
    }

    void showWithoutFocus() override {
        if (released_) return;  // shown as soon as the window manager lets go of it
        if (!unmanaged_) {
            XPanel::showWithoutFocus();
            return;
        }
        gtk_widget_show_all(window());
        keepOnTop();
    }

private:
    void beforeTakingKeyboard() override {
        presentWhenManaged_ = unmanaged_;
        setUnmanaged(false);
    }

    // The window is not remapped inside GTK's focus handling, but right after it.
    void keyboardLost() override {
        if (switching_ || unmanaged_ || rest_) return;
        rest_ = g_idle_add(
            [](gpointer data) {
                auto* panel = static_cast<X11Panel*>(data);
                panel->rest_ = 0;
                if (!gtk_window_has_toplevel_focus(GTK_WINDOW(panel->window()))) panel->rested();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    // Out of the window manager's hands again, once the panel neither holds
    // the keyboard nor covers a monitor for a takeover.
    void rested() override {
        if (layer() == PanelLayer::AboveWindows) setUnmanaged(true);
    }

    // The window manager reads override-redirect only when a window is
    // mapped, and it must have let go of the window before: a managed panel
    // shows again once the window manager takes its WM_STATE away.
    void setUnmanaged(bool on) {
        GdkWindow* gdk = gtk_widget_get_window(window());
        if (on == unmanaged_ || !gdk || !GDK_IS_X11_WINDOW(gdk)) return;
        g_debug("the panel is %s", on ? "override-redirect" : "managed");
        const bool visible = gtk_widget_get_visible(window());
        const bool held = visible && !unmanaged_ && hasWmState(gdk);
        switching_ = true;
        if (visible) gtk_widget_hide(window());
        gdk_window_set_override_redirect(gdk, on);
        unmanaged_ = on;
        switching_ = false;
        if (held) {
            released_ = g_timeout_add(kReleaseWait, &X11Panel::releasedAnyway, this);
        } else if (visible || released_) {
            showAgain();
        }
    }

    void showAgain() {
        if (released_) g_source_remove(released_);
        released_ = 0;
        gtk_widget_show(window());
        setFrame(frame());
        if (unmanaged_) keepOnTop();
    }

    static gboolean releasedAnyway(gpointer data) {
        auto* self = static_cast<X11Panel*>(data);
        self->released_ = 0;
        self->showAgain();
        return G_SOURCE_REMOVE;
    }

    static bool hasWmState(GdkWindow* gdk) {
        GdkDisplay* display = gdk_window_get_display(gdk);
        const Atom state = gdk_x11_get_xatom_by_name_for_display(display, "WM_STATE");
        return !atoms(display, gdk_x11_window_get_xid(gdk), "WM_STATE", state, 2).empty();
    }

    // The window manager dropped the panel's states when it let go of it,
    // and may have passed over the request for the keyboard.
    void managedAgain() {
        gtk_window_set_keep_above(GTK_WINDOW(window()), TRUE);
        gtk_window_stick(GTK_WINDOW(window()));
        if (presentWhenManaged_) {
            presentWhenManaged_ = false;
            present();
        }
    }

    static GdkFilterReturn ownEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<X11Panel*>(data);
        const auto* e = static_cast<const XEvent*>(xevent);
        if (e->type == MapNotify && !self->unmanaged_) {
            self->managedAgain();
        } else if (e->type == PropertyNotify && self->released_ &&
                   e->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), "WM_STATE")) {
            self->showAgain();
        }
        return GDK_FILTER_CONTINUE;
    }

    // A window manager may raise a window it manages over every window,
    // override-redirect ones included: the panel rises again whenever the
    // stacking order changes.
    void watchStacking() {
        GdkWindow* root = gdk_get_default_root_window();
        if (!GDK_IS_X11_WINDOW(root)) return;
        stacking_ = gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(root), "_NET_CLIENT_LIST_STACKING");
        gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root, &X11Panel::rootEvent, this);
        watching_ = true;
    }

    static GdkFilterReturn rootEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<X11Panel*>(data);
        const auto* e = static_cast<const XEvent*>(xevent);
        if (e->type == PropertyNotify && e->xproperty.atom == self->stacking_ && self->unmanaged_ &&
            gtk_widget_get_visible(self->window())) {
            self->keepOnTop();
        }
        return GDK_FILTER_CONTINUE;
    }

    // On top of every window but Ostrel's own dialogs, which the user must
    // answer: the panel goes right under the frame of the one that is open.
    void keepOnTop() {
        GdkWindow* gdk = gtk_widget_get_window(window());
        if (!gdk) return;
        Window dialog = None;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            auto* w = static_cast<GtkWidget*>(l->data);
            GdkWindow* other = gtk_widget_get_window(w);
            if (w != window() && other && GDK_IS_X11_WINDOW(other) && gtk_widget_get_mapped(w) &&
                gtk_window_get_modal(GTK_WINDOW(w))) {
                dialog = gdk_x11_window_get_xid(other);
            }
        }
        g_list_free(all);
        if (dialog == None) {
            gdk_window_raise(gdk);
            return;
        }
        GdkDisplay* display = gdk_window_get_display(gdk);
        Display* x = gdk_x11_display_get_xdisplay(display);
        gdk_x11_display_error_trap_push(display);
        XWindowChanges under{};
        under.sibling = topLevel(x, dialog);
        under.stack_mode = Below;
        XConfigureWindow(x, gdk_x11_window_get_xid(gdk), CWSibling | CWStackMode, &under);
        gdk_x11_display_error_trap_pop_ignored(display);
    }

    // The child of the root holding a window: the window manager's frame round it, or itself.
    static Window topLevel(Display* x, Window w) {
        for (int depth = 0; depth < 8; ++depth) {
            Window root = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(x, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root || parent == None) break;
            w = parent;
        }
        return w;
    }

    bool unmanaged_ = false;  // override-redirect now
    bool switching_ = false;  // remapping between the two
    guint rest_ = 0;          // the idle that makes the panel unmanaged after it lost the keyboard
    guint released_ = 0;      // the wait for the window manager to let go of the hidden panel
    bool presentWhenManaged_ = false;
    bool watching_ = false;
    Atom stacking_ = None;
};

}  // namespace

std::unique_ptr<Panel> makePanel(GtkWidget* content, const Rect& frame) {
    return std::make_unique<X11Panel>(content, frame);
}

}  // namespace ostrel::linux_desktop
