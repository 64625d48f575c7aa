// Whether the user is at one of Ostrel's panels, on X11 and in the layer
// shell alike: GTK's crossing and focus events follow the window's input
// shape and the keyboard.
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {

// Holds the window: the panel destroys it before its members go.
PresenceWatch::PresenceWatch(GtkWidget* window) : window_(GTK_WIDGET(g_object_ref(window))) {
    gtk_widget_add_events(window, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(window, "enter-notify-event", G_CALLBACK(&PresenceWatch::crossed), this);
    g_signal_connect(window, "leave-notify-event", G_CALLBACK(&PresenceWatch::crossed), this);
    g_signal_connect(window, "notify::has-toplevel-focus", G_CALLBACK(&PresenceWatch::focusChanged), this);
}

PresenceWatch::~PresenceWatch() {
    if (settle_) g_source_remove(settle_);
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
}

// The web view fills the window with a window of its own: the pointer
// passing between the two stays on the panel.
gboolean PresenceWatch::crossed(GtkWidget*, GdkEventCrossing* event, PresenceWatch* self) {
    if (event->detail != GDK_NOTIFY_INFERIOR) self->update({event->type == GDK_ENTER_NOTIFY, self->now_.keyboard});
    return FALSE;
}

void PresenceWatch::focusChanged(GObject*, GParamSpec*, PresenceWatch* self) {
    self->update({self->now_.pointer, bool(gtk_window_has_toplevel_focus(GTK_WINDOW(self->window_)))});
}

// Coming in is told at once; leaving once it has lasted a moment. The panel
// passing into the window manager's hands and out is unmapped and mapped
// again under a pointer and a keyboard that never left it.
void PresenceWatch::update(PanelPresence now) {
    now_ = now;
    const bool leaving = (told_.pointer && !now.pointer) || (told_.keyboard && !now.keyboard);
    if (leaving) {
        if (!settle_) settle_ = g_timeout_add(kSettle, &PresenceWatch::settled, this);
        return;
    }
    if (settle_) g_source_remove(settle_);
    settle_ = 0;
    tell();
}

gboolean PresenceWatch::settled(gpointer data) {
    auto* self = static_cast<PresenceWatch*>(data);
    self->settle_ = 0;
    self->tell();
    return G_SOURCE_REMOVE;
}

void PresenceWatch::tell() {
    if (now_ == told_) return;
    told_ = now_;
    g_debug("the user is %s the panel (pointer %d, keyboard %d)", told_.pointer || told_.keyboard ? "in" : "out of",
            told_.pointer, told_.keyboard);
    if (changed_) changed_(told_);
}

}  // namespace ostrel::linux_desktop
