// The panel stays an X11 window through XWayland, where mutter already
// keeps it in its corner, above, and lets clicks through its input shape.
// The shell extension adds what XWayland cannot: a place above the top bar
// during a takeover, a way back to the corner after it, and the keyboard
// returned to a Wayland window. While the extension keeps it above every
// window, the panel stays a managed window throughout.
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/gnome/gnome.h"
#include "platform/linux/x11/x_panel.h"

namespace ostrel::linux_desktop {
namespace {

class GnomePanel final : public XPanel {
public:
    GnomePanel(ShellLink& shell, GtkWidget* content, const Rect& frame) : XPanel(content, frame), shell_(shell) {}
    ~GnomePanel() override {
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window())) {
            g_signal_handlers_disconnect_by_data(clock, this);
        }
    }

    // Mutter leaves an XWayland window moved back from a full monitor at
    // the top left; the shell moves it for certain.
    void setFrame(const Rect& frame) override {
        XPanel::setFrame(frame);
        if (shell_.available()) {
            shell_.placePanel(int(std::lround(frame.x)), int(std::lround(frame.y)),
                              std::max(1, int(std::lround(frame.width))), std::max(1, int(std::lround(frame.height))));
        }
    }

    void takeKeyboard() override {
        const ShellWindow& focused = shell_.focus();
        if (shell_.available() && focused.id != 0 && focused.pid != getpid()) previous_ = focused.id;
        XPanel::takeKeyboard();
    }

    void setLayer(PanelLayer layer) override {
        XPanel::setLayer(layer);
        if (shell_.available()) shell_.setPanelAboveShell(layer == PanelLayer::AboveFullScreen);
    }

    void returnKeyboard() override {
        XPanel::returnKeyboard();
        const uint64_t previous = previous_;
        previous_ = 0;
        if (previous != 0 && shell_.available()) shell_.activate(previous);
    }

private:
    void realized() override {
        g_signal_connect(gtk_widget_get_frame_clock(window()), "before-paint", G_CALLBACK(&GnomePanel::reshape), this);
    }

    // Mutter takes an XWayland window's new input shape only with the
    // window's next frame, which a quiet page may not draw for a long time.
    // The sync has XWayland send the shape before that frame: mutter reads
    // its X events before its Wayland ones, so the frame cannot overtake it.
    void shapeGiven() override {
        if (!gtk_widget_get_mapped(window())) return;  // mapping draws one
        gdk_display_sync(gtk_widget_get_display(window()));
        gtk_widget_queue_draw(window());
    }

    // Each new frame of an XWayland window gives its actor in mutter the
    // input region of the frame's surface, all of it, and mutter puts the X
    // input shape back only with a frame that follows a change of that
    // shape: after its next redraw the panel's transparent part would take
    // every click. So every other frame the shape differs by one pixel (a
    // corner of a hit rectangle lets clicks through, or with no rectangle
    // the panel's top left corner takes them), and the sync puts the change
    // ahead of the frame. Mutter reads the shape when it hears of a change,
    // so a change undone at once would go unseen. The extension, while it
    // runs, keeps the shape in mutter itself.
    static void reshape(GdkFrameClock*, GnomePanel* self) {
        GdkWindow* gdk = gtk_widget_get_window(self->window());
        if (!gdk || !gtk_widget_get_mapped(self->window()) || self->shape().mode == ClickMode::Everywhere ||
            self->shell_.available()) {
            return;
        }
        self->oddFrame_ = !self->oddFrame_;
        CairoRegion region = self->clickRegion();
        if (self->oddFrame_) {
            cairo_rectangle_int_t pixel{0, 0, 1, 1};
            if (cairo_region_num_rectangles(region.get()) > 0) {
                cairo_region_get_rectangle(region.get(), 0, &pixel);
                pixel = {pixel.x + pixel.width - 1, pixel.y + pixel.height - 1, 1, 1};
                cairo_region_subtract_rectangle(region.get(), &pixel);
            } else {
                cairo_region_union_rectangle(region.get(), &pixel);
            }
        }
        gdk_window_input_shape_combine_region(gdk, region.get(), 0, 0);
        gdk_display_sync(gdk_window_get_display(gdk));
    }

    ShellLink& shell_;
    uint64_t previous_ = 0;  // the shell's window that had the keyboard before takeKeyboard
    bool oddFrame_ = false;  // the click shape is a pixel off (reshape)
};

}  // namespace

std::unique_ptr<Panel> makeGnomePanel(ShellLink& shell, GtkWidget* content, const Rect& frame) {
    return std::make_unique<GnomePanel>(shell, content, frame);
}

}  // namespace ostrel::linux_desktop
