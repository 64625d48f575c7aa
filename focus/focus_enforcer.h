#pragma once
// Focus enforcement. A takeover: the panel over the whole monitor the user
// works on, dark covers on the others, media paused, the keyboard on the
// panel, and the user's app maybe minimised. Whack mode: the panel over its
// monitor, letting every click through. The break screen: a takeover's
// spread and covers only. Also the flash and the voice.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/companion.h"
#include "platform/activity.h"
#include "platform/main_loop.h"
#include "platform/media.h"
#include "platform/overlays.h"
#include "platform/screens.h"
#include "platform/speech.h"

namespace ostrel {

class FocusEnforcer {
public:
    FocusEnforcer(MainLoop& loop, Screens& screens, Overlays& overlays, Media& media, Speech& speech,
                  Activity& activity, Companion& companion);
    FocusEnforcer(const FocusEnforcer&) = delete;
    FocusEnforcer& operator=(const FocusEnforcer&) = delete;

    // `userApp` is the application the user was last in: its players are
    // paused, and with `hide` it is minimised once the takeover is up.
    void setTakeover(bool on, bool hide, const std::optional<RunningApp>& userApp);
    void setWhack(bool on);
    // The takeover's spread and covers for a break, without its force: no
    // window hidden, no media paused, and not counted as a takeover.
    void setBreakScreen(bool on);
    bool active() const { return takeover_; }
    bool whacking() const { return whacking_; }

    void flashScreens();
    void say(const std::string& text);

private:
    void startTakeover(bool hide, const std::optional<RunningApp>& userApp);
    void coverScreens();
    void uncoverScreens();
    void minimizeLater(const RunningApp& app);

    MainLoop& loop_;
    Screens& screens_;
    Overlays& overlays_;
    Media& media_;
    Speech& speech_;
    Activity& activity_;
    Companion& companion_;
    bool takeover_ = false;
    bool whacking_ = false;
    bool breakScreen_ = false;
    std::vector<std::unique_ptr<Cover>> covers_;
    // Never cancelled, a takeover's end included: they stay until the app goes.
    std::vector<std::unique_ptr<TimerHandle>> minimizeRequests_;
};

}  // namespace ostrel
