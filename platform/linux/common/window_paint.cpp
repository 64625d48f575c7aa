// How Ostrel's own windows paint, on X11 and in the layer shell alike:
// transparent where the screen has an alpha channel, and flashes that fade.
#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

gboolean clear(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

}  // namespace

void makeTransparent(GtkWidget* window) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, rgba);
    }
    gtk_widget_set_app_paintable(window, TRUE);
}

void clearOnDraw(GtkWidget* window) { g_signal_connect(window, "draw", G_CALLBACK(clear), nullptr); }

double fadeLeft(gint64 start, std::chrono::milliseconds fade) {
    const double elapsed = double(g_get_monotonic_time() - start) / 1000.0;
    return 1.0 - elapsed / double(fade.count());
}

}  // namespace ostrel::linux_desktop
