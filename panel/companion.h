#pragma once
// The companion panel: where it sits, where it takes clicks, whether it is
// hidden, and its spread over a whole monitor during a takeover or whack.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/panel.h"
#include "platform/screens.h"
#include "platform/web_view.h"

namespace ostrel {

class Companion {
public:
    Companion(Screens& screens, PanelMaker makePanel);
    ~Companion();
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    // Makes the panel around the web view, in its corner, shown without the keyboard.
    void show(WebView& content);
    // From now on the click shape follows the hit rectangles, the hidden
    // flag and the spreads as they change, and the panel the screens.
    void startTracking();

    void setCorner(std::string corner);
    const std::string& corner() const { return corner_; }
    // During a whack the rectangles are where the leap is drawn: they take
    // no clicks, and the resting ones are kept for the way back.
    void setHits(std::vector<Rect> rects);
    const std::vector<Rect>& hits() const { return hits_; }
    // A hidden tavik takes no clicks; showing it again brings the panel back.
    void toggleHidden();
    bool hidden() const { return hidden_; }

    // Told as the user comes into the panel or leaves it; presence() is the last word.
    void observePresence(std::function<void(PanelPresence)> changed) { presenceChanged_ = std::move(changed); }
    PanelPresence presence() const { return presence_; }

    void takeKeyboard();
    void returnKeyboard();
    void showWithoutFocus();
    std::optional<Rect> frame() const;

    // Over the whole monitor (or where it is, without one), above every
    // window. A takeover takes every click there, a whack none. The frame it
    // left is kept for returnFromSpread().
    void spreadForTakeover(const std::optional<Screen>& screen);
    void spreadForWhack(const std::optional<Screen>& screen);
    // Back above ordinary windows in the frame it left, or in its corner
    // when it never had one.
    void returnFromSpread();

    // The monitor a takeover covers: the one under the pointer.
    std::optional<Screen> targetScreen() const;
    // The monitor the panel is on now.
    std::optional<Screen> currentScreen() const;

private:
    // Applies the click shape the state calls for, when it changed.
    void updateClickShape();
    void reapplyClickShape();
    enum class Spread { None, Takeover, Whack };

    void place();
    void spread(Spread kind, const std::optional<Screen>& screen);

    Screens& screens_;
    PanelMaker makePanel_;
    std::unique_ptr<Panel> panel_;
    bool tracking_ = false;
    bool observingScreens_ = false;
    std::string corner_ = "br";
    std::vector<Rect> hits_;
    std::vector<Rect> leap_;  // the page's areas during a whack
    bool hidden_ = false;
    Spread spread_ = Spread::None;
    Rect frameBeforeSpread_;
    std::optional<ClickShape> lastShape_;  // the shape last given to the panel
    PanelPresence presence_;
    std::function<void(PanelPresence)> presenceChanged_;
};

}  // namespace ostrel
