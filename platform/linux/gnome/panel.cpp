// The panel stays an X11 window through XWayland, where mutter already
// keeps it in its corner, above, and lets clicks through its input shape.
// The shell extension adds what XWayland cannot: a place above the top bar
// during a takeover, a way back to the corner after it, and the keyboard
// returned to a Wayland window.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/gnome/gnome.h"

namespace ostrel::linux_desktop {
namespace {

class GnomePanel final : public Panel {
public:
    GnomePanel(ShellLink& shell, std::unique_ptr<Panel> x11) : shell_(shell), x11_(std::move(x11)) {}

    Rect frame() const override { return x11_->frame(); }
    double contentScale() const override { return x11_->contentScale(); }

    // Mutter leaves an XWayland window moved back from a full monitor at
    // the top left; the shell moves it for certain.
    void setFrame(const Rect& frame) override {
        x11_->setFrame(frame);
        if (shell_.available()) {
            shell_.placePanel(int(std::lround(frame.x)), int(std::lround(frame.y)),
                              std::max(1, int(std::lround(frame.width))), std::max(1, int(std::lround(frame.height))));
        }
    }

    void showWithoutFocus() override { x11_->showWithoutFocus(); }
    void setClickShape(const ClickShape& shape) override { x11_->setClickShape(shape); }
    void observePresence(std::function<void(PanelPresence)> changed) override {
        x11_->observePresence(std::move(changed));
    }

    void takeKeyboard() override {
        const ShellWindow& focused = shell_.focus();
        if (shell_.available() && focused.id != 0 && focused.pid != getpid()) previous_ = focused.id;
        x11_->takeKeyboard();
    }

    void setLayer(PanelLayer layer) override {
        x11_->setLayer(layer);
        if (shell_.available()) shell_.setPanelAboveShell(layer == PanelLayer::AboveFullScreen);
    }

    void returnKeyboard() override {
        x11_->returnKeyboard();
        const uint64_t previous = previous_;
        previous_ = 0;
        if (previous != 0 && shell_.available()) shell_.activate(previous);
    }

private:
    ShellLink& shell_;
    std::unique_ptr<Panel> x11_;
    uint64_t previous_ = 0;  // the shell's window that had the keyboard before takeKeyboard
};

}  // namespace

std::unique_ptr<Panel> makeGnomePanel(ShellLink& shell, std::unique_ptr<Panel> x11) {
    return std::make_unique<GnomePanel>(shell, std::move(x11));
}

}  // namespace ostrel::linux_desktop
