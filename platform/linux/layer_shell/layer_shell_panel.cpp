// The panel, covers and flashes as layer surfaces on compositors that speak
// wlr-layer-shell (KWin, sway and the other wlroots ones). A Wayland
// toplevel cannot place itself or stay above others; a layer surface in the
// overlay layer is placed by the compositor against a monitor's edges and
// sits above every window, full-screen ones included.
#include <gtk-layer-shell.h>

#include <algorithm>
#include <cmath>
#include <list>

#include "platform/linux/layer_shell/layer_anchor.h"
#include "platform/linux/layer_shell/layer_shell.h"

namespace ostrel::linux_desktop {
namespace {

using Region = UniqueCPtr<cairo_region_t, cairo_region_destroy>;

// A pixel takes the click when its position lies in the half-open rectangle.
cairo_rectangle_int_t pixelsOf(const Rect& r) {
    const int x0 = int(std::ceil(r.minX())), y0 = int(std::ceil(r.minY()));
    const int x1 = int(std::ceil(r.maxX())), y1 = int(std::ceil(r.maxY()));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::vector<GdkMonitor*> monitors() {
    GdkDisplay* display = gdk_display_get_default();
    std::vector<GdkMonitor*> out;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        out.push_back(gdk_display_get_monitor(display, i));
    }
    return out;
}

Rect geometryOf(GdkMonitor* monitor) {
    GdkRectangle g{};
    gdk_monitor_get_geometry(monitor, &g);
    return {double(g.x), double(g.y), double(g.width), double(g.height)};
}

// Places a layer window over the frame; the monitor is the one holding it.
void place(GtkWindow* w, const Rect& frame) {
    const auto all = monitors();
    std::vector<Rect> frames;
    for (GdkMonitor* m : all) frames.push_back(geometryOf(m));
    const LayerAnchor a = layerAnchorFor(frame, frames);
    if (!all.empty()) gtk_layer_set_monitor(w, all[std::size_t(a.monitor)]);
    gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_LEFT, !a.right);
    gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_RIGHT, a.right);
    gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_TOP, !a.bottom);
    gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_BOTTOM, a.bottom);
    gtk_layer_set_margin(w, a.right ? GTK_LAYER_SHELL_EDGE_RIGHT : GTK_LAYER_SHELL_EDGE_LEFT, a.horizontalMargin);
    gtk_layer_set_margin(w, a.bottom ? GTK_LAYER_SHELL_EDGE_BOTTOM : GTK_LAYER_SHELL_EDGE_TOP, a.verticalMargin);
    gtk_layer_set_margin(w, a.right ? GTK_LAYER_SHELL_EDGE_LEFT : GTK_LAYER_SHELL_EDGE_RIGHT, 0);
    gtk_layer_set_margin(w, a.bottom ? GTK_LAYER_SHELL_EDGE_TOP : GTK_LAYER_SHELL_EDGE_BOTTOM, 0);
    // The layer surface takes its size from the size request alone.
    gtk_widget_set_size_request(GTK_WIDGET(w), a.width, a.height);
    gtk_window_resize(w, a.width, a.height);
}

GtkWidget* layerWindow(const char* title) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, title);
    gtk_window_set_decorated(w, FALSE);
    gtk_layer_init_for_window(w);
    gtk_layer_set_namespace(w, "ostrel");
    gtk_layer_set_layer(w, GTK_LAYER_SHELL_LAYER_OVERLAY);
    gtk_layer_set_keyboard_mode(w, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    makeTransparent(window);
    return window;
}

class LayerPanel final : public Panel {
public:
    LayerPanel(GtkWidget* content, const Rect& frame) : window_(layerWindow("Ostrel")) {
        clearOnDraw(window_);
        gtk_container_add(GTK_CONTAINER(window_), content);
        // GDK sends a Wayland surface's input region with a commit, and the
        // first commits of a layer surface come with its configure: set
        // again once mapped so the first shape is not lost.
        g_signal_connect(window_, "realize", G_CALLBACK(&LayerPanel::shapeAgain), this);
        g_signal_connect(window_, "map-event", G_CALLBACK(&LayerPanel::mapped), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_true), nullptr);
        gtk_widget_add_events(window_, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
        g_signal_connect(window_, "enter-notify-event", G_CALLBACK(&LayerPanel::crossed), this);
        g_signal_connect(window_, "leave-notify-event", G_CALLBACK(&LayerPanel::crossed), this);
        setFrame(frame);
    }
    ~LayerPanel() override {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }

    Rect frame() const override { return frame_; }
    double contentScale() const override { return linux_desktop::contentScale(gtk_bin_get_child(GTK_BIN(window_))); }

    void setFrame(const Rect& frame) override {
        frame_ = frame;
        place(GTK_WINDOW(window_), frame);
    }

    void showWithoutFocus() override { gtk_widget_show_all(window_); }

    void setClickShape(const ClickShape& shape) override {
        shape_ = shape;
        applyShape();
    }

    // The compositor gives a layer surface the keyboard when it asks for it
    // on demand, and hands it back to the window below when it stops asking.
    void takeKeyboard() override {
        keyboardWanted_ = true;
        gtk_layer_set_keyboard_mode(GTK_WINDOW(window_), GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
        gtk_window_present(GTK_WINDOW(window_));
    }

    // Given back, the keyboard is not asked for again until the pointer
    // comes back: a surface that kept asking would keep it.
    void returnKeyboard() override {
        keyboardWanted_ = false;
        gtk_layer_set_keyboard_mode(GTK_WINDOW(window_), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    }

    // The overlay layer is above full-screen windows already. Spread over a
    // monitor the panel ignores the docks' reserved edges, so it covers them too.
    void setLayer(PanelLayer layer) override {
        gtk_layer_set_exclusive_zone(GTK_WINDOW(window_), layer == PanelLayer::AboveFullScreen ? -1 : 0);
    }

    void observePresence(std::function<void(PanelPresence)> changed) override { presence_.observe(std::move(changed)); }

private:
    void applyShape() {
        GdkWindow* gdk = gtk_widget_get_window(window_);
        if (!gdk) return;  // applied on realize
        if (shape_.mode == ClickMode::Everywhere) {
            gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
            return;
        }
        Region region(cairo_region_create());
        if (shape_.mode == ClickMode::Hits) {
            for (const Rect& r : shape_.hits) {
                const cairo_rectangle_int_t pixels = pixelsOf(inPanelPixels(gtk_bin_get_child(GTK_BIN(window_)), r));
                cairo_region_union_rectangle(region.get(), &pixels);
            }
        }
        gdk_window_input_shape_combine_region(gdk, region.get(), 0, 0);
    }

    // sway gives an on-demand surface the keyboard as a press lands on it,
    // before the page has seen the press and asked: so the panel asks from
    // the moment the pointer is over it (its input shape is its hit areas),
    // and stops when the pointer leaves unless the page wants the keyboard.
    // Compositors with an older layer shell have no on-demand keyboard to
    // ask for; there the panel takes it when the page asks.
    static gboolean crossed(GtkWidget*, GdkEventCrossing* event, LayerPanel* self) {
        if (event->detail == GDK_NOTIFY_INFERIOR || gtk_layer_get_protocol_version() < 4) return FALSE;
        const bool ask = event->type == GDK_ENTER_NOTIFY || self->keyboardWanted_;
        gtk_layer_set_keyboard_mode(GTK_WINDOW(self->window_),
                                    ask ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        return FALSE;
    }

    static void shapeAgain(GtkWidget*, LayerPanel* self) { self->applyShape(); }
    static gboolean mapped(GtkWidget*, GdkEvent*, LayerPanel* self) {
        self->applyShape();
        return FALSE;
    }

    GtkWidget* window_;
    Rect frame_;
    ClickShape shape_;             // nothing until told otherwise: a new panel lets every click through
    bool keyboardWanted_ = false;  // the page asked for the keyboard and has not given it back
    PresenceWatch presence_{window_};
};

// One layer surface over a whole monitor, painted in its colour times `level`.
class LayerCover final : public Cover {
public:
    LayerCover(const Screen& screen, Rgba colour, bool clickThrough, const char* title)
        : window_(layerWindow(title)), colour_(colour) {
        GtkWindow* w = GTK_WINDOW(window_);
        g_signal_connect(window_, "draw", G_CALLBACK(&LayerCover::paint), this);
        place(w, screen.frame);
        // Over the docks as well: a cover leaves no part of the monitor to click.
        gtk_layer_set_exclusive_zone(w, -1);
        if (clickThrough) {
            gtk_widget_realize(window_);
            Region none(cairo_region_create());
            gdk_window_input_shape_combine_region(gtk_widget_get_window(window_), none.get(), 0, 0);
            g_signal_connect(window_, "map-event", G_CALLBACK(&LayerCover::passClicks), nullptr);
        }
        gtk_widget_show(window_);
    }
    ~LayerCover() override {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }

    void setLevel(double level) {
        level_ = level;
        gtk_widget_queue_draw(window_);
    }

private:
    static gboolean paint(GtkWidget*, cairo_t* cr, LayerCover* self) {
        cairo_set_source_rgba(cr, self->colour_.red, self->colour_.green, self->colour_.blue,
                              self->colour_.alpha * self->level_);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        return TRUE;
    }
    static gboolean passClicks(GtkWidget* widget, GdkEvent*, gpointer) {
        Region none(cairo_region_create());
        gdk_window_input_shape_combine_region(gtk_widget_get_window(widget), none.get(), 0, 0);
        return FALSE;
    }

    GtkWidget* window_;
    Rgba colour_;
    double level_ = 1.0;
};

class LayerOverlays;

// Fades on a 16 ms timer, then asks its owner to let it go.
class LayerFlash {
public:
    LayerFlash(LayerOverlays& owner, const Screen& screen, Rgba colour, std::chrono::milliseconds fade)
        : owner_(owner), cover_(screen, colour, true, "Ostrel flash"), fade_(fade), start_(g_get_monotonic_time()) {
        timer_ = g_timeout_add(16, &LayerFlash::tick, this);
    }
    ~LayerFlash() {
        if (timer_) g_source_remove(timer_);
    }

private:
    static gboolean tick(gpointer data);

    LayerOverlays& owner_;
    LayerCover cover_;
    std::chrono::milliseconds fade_;
    gint64 start_;
    guint timer_ = 0;
};

class LayerOverlays final : public Overlays {
public:
    std::unique_ptr<Cover> cover(const Screen& screen, Rgba colour) override {
        return std::make_unique<LayerCover>(screen, colour, false, "Ostrel cover");
    }

    void flash(const Screen& screen, Rgba colour, std::chrono::milliseconds fade) override {
        flashes_.push_back(std::make_unique<LayerFlash>(*this, screen, colour, fade));
    }

    void done(LayerFlash* flash) {
        flashes_.remove_if([flash](const std::unique_ptr<LayerFlash>& f) { return f.get() == flash; });
    }

private:
    std::list<std::unique_ptr<LayerFlash>> flashes_;
};

gboolean LayerFlash::tick(gpointer data) {
    auto* self = static_cast<LayerFlash*>(data);
    const double left = fadeLeft(self->start_, self->fade_);
    if (left > 0) {
        self->cover_.setLevel(left);
        return G_SOURCE_CONTINUE;
    }
    self->timer_ = 0;
    self->owner_.done(self);
    return G_SOURCE_REMOVE;
}

}  // namespace

bool layerShellAvailable() { return gtk_layer_is_supported(); }

std::unique_ptr<Panel> makeLayerShellPanel(GtkWidget* content, const Rect& frame) {
    return std::make_unique<LayerPanel>(content, frame);
}

std::unique_ptr<Overlays> makeLayerShellOverlays() { return std::make_unique<LayerOverlays>(); }

}  // namespace ostrel::linux_desktop
