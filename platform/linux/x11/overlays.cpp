// Covers and flashes: override-redirect GTK windows over whole monitors,
// painted in one colour. Without a compositor alpha means nothing, so a
// flash there is a thin opaque frame round the monitor instead of a blinding
// red sheet.
#include <gdk/gdkx.h>

#include <list>

#include "platform/linux/x11/x11.h"

namespace ostrel::linux_desktop {
namespace {

constexpr int kFrameWidth = 12;  // the flash frame where alpha cannot show

using Region = UniqueCPtr<cairo_region_t, cairo_region_destroy>;

// One popup window over one monitor, painted in its colour times `level`.
class OverlayWindow {
public:
    OverlayWindow(const Screen& screen, Rgba colour, const char* title)
        : window_(gtk_window_new(GTK_WINDOW_POPUP)), colour_(colour) {
        GtkWindow* w = GTK_WINDOW(window_);
        gtk_window_set_title(w, title);
        gtk_window_set_accept_focus(w, FALSE);
        makeTransparent(window_);
        g_signal_connect(window_, "draw", G_CALLBACK(&OverlayWindow::paint), this);
        const Rect& r = screen.frame;
        size_ = {int(r.x), int(r.y), std::max(1, int(r.width)), std::max(1, int(r.height))};
        gtk_window_move(w, size_.x, size_.y);
        gtk_window_resize(w, size_.width, size_.height);
    }
    ~OverlayWindow() {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    void show() { gtk_widget_show(window_); }

    // Realised on first use, so shapes can be set before the window is shown.
    GdkWindow* gdk() const {
        gtk_widget_realize(window_);
        return gtk_widget_get_window(window_);
    }
    const GdkRectangle& size() const { return size_; }

    void setLayer(double level) {
        level_ = level;
        gtk_widget_queue_draw(window_);
    }

    static bool composited() { return gdk_screen_is_composited(gdk_screen_get_default()); }

private:
    static gboolean paint(GtkWidget*, cairo_t* cr, OverlayWindow* self) {
        const double alpha = composited() ? self->colour_.alpha * self->level_ : 1.0;
        cairo_set_source_rgba(cr, self->colour_.red, self->colour_.green, self->colour_.blue, alpha);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        return TRUE;
    }

    GtkWidget* window_;
    Rgba colour_;
    GdkRectangle size_{};
    double level_ = 1.0;
};

class GtkCover final : public Cover {
public:
    GtkCover(const Screen& screen, Rgba colour) : window_(screen, colour, "Ostrel cover") { window_.show(); }

private:
    OverlayWindow window_;
};

class GtkOverlays;

// Fades on a 16 ms timer, then asks its owner to let it go.
class Flash {
public:
    Flash(GtkOverlays& owner, const Screen& screen, Rgba colour, std::chrono::milliseconds fade)
        : owner_(owner), window_(screen, colour, "Ostrel flash"), fade_(fade), start_(g_get_monotonic_time()) {
        Region none(cairo_region_create());
        gdk_window_input_shape_combine_region(window_.gdk(), none.get(), 0, 0);
        if (!OverlayWindow::composited()) gdk_window_shape_combine_region(window_.gdk(), frame().get(), 0, 0);
        window_.show();
        timer_ = g_timeout_add(16, &Flash::tick, this);
    }
    ~Flash() {
        if (timer_) g_source_remove(timer_);
    }

private:
    Region frame() const {
        const GdkRectangle& s = window_.size();
        const cairo_rectangle_int_t all{0, 0, s.width, s.height};
        const cairo_rectangle_int_t inner{kFrameWidth, kFrameWidth, std::max(0, s.width - 2 * kFrameWidth),
                                          std::max(0, s.height - 2 * kFrameWidth)};
        Region region(cairo_region_create_rectangle(&all));
        cairo_region_subtract_rectangle(region.get(), &inner);
        return region;
    }

    static gboolean tick(gpointer data);

    GtkOverlays& owner_;
    OverlayWindow window_;
    std::chrono::milliseconds fade_;
    gint64 start_;
    guint timer_ = 0;
};

class GtkOverlays final : public Overlays {
public:
    std::unique_ptr<Cover> cover(const Screen& screen, Rgba colour) override {
        return std::make_unique<GtkCover>(screen, colour);
    }

    void flash(const Screen& screen, Rgba colour, std::chrono::milliseconds fade) override {
        flashes_.push_back(std::make_unique<Flash>(*this, screen, colour, fade));
    }

    void done(Flash* flash) {
        flashes_.remove_if([flash](const std::unique_ptr<Flash>& f) { return f.get() == flash; });
    }

private:
    std::list<std::unique_ptr<Flash>> flashes_;  // any left when the app quits go with it
};

gboolean Flash::tick(gpointer data) {
    auto* self = static_cast<Flash*>(data);
    const double left = fadeLeft(self->start_, self->fade_);
    if (left > 0) {
        self->window_.setLayer(left);
        return G_SOURCE_CONTINUE;
    }
    self->timer_ = 0;
    g_debug("flash over");
    self->owner_.done(self);
    return G_SOURCE_REMOVE;
}

}  // namespace

std::unique_ptr<Overlays> makeOverlays() { return std::make_unique<GtkOverlays>(); }

}  // namespace ostrel::linux_desktop
