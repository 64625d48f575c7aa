// Monitors and the pointer through GDK, in its logical pixels.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

Rect toRect(const GdkRectangle& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }

// The primary monitor, or the first when none is marked primary (as under Xvfb).
GdkMonitor* primaryMonitor(GdkDisplay* display) {
    if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

Screen screenOf(GdkMonitor* monitor) {
    GdkRectangle geometry, workarea;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workarea);
    return {toRect(geometry), toRect(workarea)};
}

class GdkScreens final : public Screens {
public:
    GdkScreens() : display_(gdk_display_get_default()) {}
    ~GdkScreens() override {
        if (watching_) {
            g_signal_handlers_disconnect_by_data(gdk_display_get_default_screen(display_), this);
            g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
            gdk_window_remove_filter(gdk_get_default_root_window(), &GdkScreens::rootEvent, this);
        }
    }

    std::vector<Screen> screens() const override {
        std::vector<Screen> out;
        for (int i = 0; i < gdk_display_get_n_monitors(display_); ++i) {
            out.push_back(screenOf(gdk_display_get_monitor(display_, i)));
        }
        return out;
    }

    std::optional<Screen> primaryScreen() const override {
        GdkMonitor* monitor = primaryMonitor(display_);
        if (!monitor) return std::nullopt;
        return screenOf(monitor);
    }

    Point pointer() const override {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display_));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return {double(x), double(y)};
    }

    // Monitors and, for panels and docks that come and go, the work area;
    // and the text scale, which the panel's size follows.
    void observeChanges(std::function<void()> onChange) override {
        onChange_ = std::move(onChange);
        if (watching_) return;
        watching_ = true;
        GdkScreen* screen = gdk_display_get_default_screen(display_);
        g_signal_connect_swapped(screen, "monitors-changed", G_CALLBACK(&GdkScreens::changed), this);
        g_signal_connect_swapped(screen, "size-changed", G_CALLBACK(&GdkScreens::changed), this);
        g_signal_connect_swapped(gtk_settings_get_default(), "notify::gtk-xft-dpi", G_CALLBACK(&GdkScreens::changed),
                                 this);
        if (GDK_IS_X11_DISPLAY(display_)) {
            workarea_ = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WORKAREA");
            GdkWindow* root = gdk_get_default_root_window();
            gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
            gdk_window_add_filter(root, &GdkScreens::rootEvent, this);
        }
    }

private:
    static void changed(GdkScreens* self) {
        if (self->onChange_) self->onChange_();
    }

    static GdkFilterReturn rootEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<GdkScreens*>(data);
        const auto* event = static_cast<XEvent*>(xevent);
        if (event->type == PropertyNotify && event->xproperty.atom == self->workarea_) changed(self);
        return GDK_FILTER_CONTINUE;
    }

    GdkDisplay* display_;
    std::function<void()> onChange_;
    bool watching_ = false;
    Atom workarea_ = None;
};

}  // namespace

std::unique_ptr<Screens> makeScreens() { return std::make_unique<GdkScreens>(); }

}  // namespace ostrel::linux_desktop
