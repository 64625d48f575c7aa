#pragma once
// The companion panel as a GTK window on X: undecorated, transparent,
// always on top, on every workspace, skipped by the taskbar and window
// cycling; its click shape, its cut without a compositor, and the keyboard
// taken and given back through X. The X11 panel (x11/panel.cpp) and GNOME's
// (gnome/panel.cpp) are each this window with what their desktop needs.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/common/common.h"
#include "platform/panel.h"

namespace ostrel::linux_desktop {

using CairoRegion = UniqueCPtr<cairo_region_t, cairo_region_destroy>;

class XPanel : public Panel {
public:
    XPanel(GtkWidget* content, const Rect& frame);
    ~XPanel() override;
    XPanel(const XPanel&) = delete;
    XPanel& operator=(const XPanel&) = delete;

    Rect frame() const override { return frame_; }
    double contentScale() const override;
    void setFrame(const Rect& frame) override;
    void showWithoutFocus() override;
    void setClickShape(const ClickShape& shape) override;
    void takeKeyboard() override;
    void setLayer(PanelLayer level) override;
    void returnKeyboard() override;
    void observePresence(std::function<void(PanelPresence)> changed) override { presence_.observe(std::move(changed)); }

protected:
    // What a desktop adds, each called on the main loop: the window was
    // realized; it was given a click shape or a cut anew; it is about to
    // ask for the keyboard; it lost the keyboard; it gave the keyboard back.
    virtual void realized() {}
    virtual void shapeGiven() {}
    virtual void beforeTakingKeyboard() {}
    virtual void keyboardLost() {}
    virtual void rested() {}

    GtkWidget* window() const { return window_; }
    const ClickShape& shape() const { return shape_; }
    PanelLayer layer() const { return layer_; }
    // Where the panel takes clicks, in its own pixels: nowhere, or on the hits.
    CairoRegion clickRegion() const;
    void present();

    // A 32-bit list property; empty when the window or the property is gone.
    static std::vector<unsigned long> atoms(GdkDisplay* display, Window w, const char* name, Atom type,
                                            long length = 64);

private:
    void followWithThePage();
    void applyShape();
    static void cut(GdkWindow* gdk, const cairo_region_t* region);
    CairoRegion pixelsOf(const std::vector<Rect>& rects) const;
    void followCompositor();
    static void compositorChanged(GdkScreen*, XPanel* self);
    static void onRealize(GtkWidget*, XPanel* self);
    static gboolean focusLost(GtkWidget* w, GdkEvent*, XPanel* self);
    void rememberActiveWindow();
    static Window topmostOrdinaryWindow(GdkDisplay* display);
    static bool isMinimised(GdkDisplay* display, Window w);

    GtkWidget* window_;
    PanelLayer layer_ = PanelLayer::AboveWindows;
    Rect frame_;
    Window previous_ = None;  // had the keyboard before takeKeyboard
    ClickShape shape_;        // nothing until told otherwise: a new panel lets every click through
    bool composited_ = true;
    PresenceWatch presence_{window_};
};

}  // namespace ostrel::linux_desktop
