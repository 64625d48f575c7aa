#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/geometry.h"

namespace ostrel {

// Where the panel takes clicks: nowhere, everywhere, or exactly on the hit
// rectangles (page coordinates). The window system applies the shape, so a
// click lands right at every edge without the pointer being polled.
enum class ClickMode { Nowhere, Everywhere, Hits };

struct ClickShape {
    ClickMode mode = ClickMode::Nowhere;
    // Where the page draws (page coordinates), and for ClickMode::Hits where
    // it takes clicks too. A panel that cannot be transparent shows only these.
    std::vector<Rect> hits;
    bool operator==(const ClickShape&) const = default;
};

// Where the panel stacks: above ordinary windows, or above everything,
// full-screen windows included.
enum class PanelLayer { AboveWindows, AboveFullScreen };

// Whether the user is at the panel: the pointer on where it takes clicks,
// the keyboard in it.
struct PanelPresence {
    bool pointer = false;
    bool keyboard = false;
    bool operator==(const PanelPresence&) const = default;
};

// The borderless, transparent, always-on-top companion window holding the web view.
class Panel {
public:
    virtual ~Panel() = default;
    virtual Rect frame() const = 0;
    // How many of the panel's pixels a page pixel takes: the page is zoomed
    // by the desktop's text scale, and the panel grows with it.
    virtual double contentScale() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Shows the panel without taking keyboard focus.
    virtual void showWithoutFocus() = 0;
    virtual void setClickShape(const ClickShape& shape) = 0;
    // Gives the panel keyboard focus so key presses reach the page.
    virtual void takeKeyboard() = 0;
    virtual void setLayer(PanelLayer layer) = 0;
    // Gives the keyboard back to the window that had it before takeKeyboard,
    // when it is still there and not minimised, and keeps the panel in front.
    virtual void returnKeyboard() = 0;
    // Told on the main loop each time the pointer comes onto the panel's
    // clickable areas or leaves them, or the keyboard comes or goes.
    virtual void observePresence(std::function<void(PanelPresence)> changed) = 0;
};

class WebView;

// Makes the panel showing that web view, hidden and click-through (Platform::makePanel).
using PanelMaker = std::function<std::unique_ptr<Panel>(WebView& content, const Rect& frame)>;

}  // namespace ostrel
