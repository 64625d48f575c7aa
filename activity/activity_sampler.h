#pragma once
// The activity sample, taken once a second: the application in front, its window
// title or browser tab, how long the input has rested, and the scroll streak.
// Once a rest has settled and the desktop can say when it ends, the sampler
// stops ticking until it does, with a check now and then in case it never says.
#include <memory>
#include <optional>
#include <string>

#include "bridge/page_calls.h"
#include "focus/focus_enforcer.h"
#include "platform/activity.h"
#include "platform/browser_tabs.h"
#include "platform/clock.h"
#include "platform/main_loop.h"

namespace ostrel {

class ActivitySampler {
public:
    // The enforcer is asked before each sample: a takeover has the screen,
    // so nothing is read or sent then.
    ActivitySampler(MainLoop& loop, const Clock& clock, Activity& activity, BrowserTabs& tabs, PageCalls& page,
                    const FocusEnforcer& focus);
    ActivitySampler(const ActivitySampler&) = delete;
    ActivitySampler& operator=(const ActivitySampler&) = delete;

    // Watches scrolling and samples once a second; OSTREL_NO_SAMPLER=1 leaves
    // both out, so bench/sampler.py can weigh what they cost at rest.
    void start();
    void sample();
    // The last application in front that was not Ostrel itself.
    const std::optional<RunningApp>& lastForeignApp() const { return lastForeign_; }
    // A page that (re)started knows no sample: the next tick sends one, or
    // at once from a rest.
    void pageStarted();
    // Whether the sampler waits for the desktop instead of ticking.
    bool resting() const { return resting_; }

private:
    void woken();
    // One sample; whether it was a settled rest the page counts on itself.
    bool read();
    void tickEvery(std::chrono::milliseconds interval);
    void scrolled(double dx, double dy);
    int scrollStreak(double now) const;
    void readTitle(const RunningApp& app);
    void logFront(const std::optional<RunningApp>& front);
    // Whether the page was left to count the sample on by itself.
    bool send(const RunningApp& app, const std::string& url, const std::string& title, double now);
    bool pageKnows(int streak, double idle, double now) const;

    MainLoop& loop_;
    const Clock& clock_;
    Activity& activity_;
    BrowserTabs& tabs_;
    PageCalls& page_;
    const FocusEnforcer& focus_;
    bool sampling_ = true;
    std::unique_ptr<ScrollWatch> scrollWatch_;
    std::unique_ptr<ChangeWatch> changeWatch_;  // none: the desktop cannot say when a rest ends
    std::unique_ptr<TimerHandle> timer_;
    std::unique_ptr<TimerHandle> wake_;  // the sample after a wake, until it ran
    bool resting_ = false;
    std::optional<RunningApp> lastForeign_;
    std::string lastUrl_;
    std::string lastTitle_;
    std::optional<RunningApp> loggedFront_;
    bool loggedOnce_ = false;
    double lastScroll_ = 0;
    double scrollStart_ = 0;
    // The sample's members that change least, as last written, without the
    // closing brace, and what they were written from.
    std::string writtenHead_;
    std::optional<Json> headOf_;
    // What the page was last sent; the head is the one written above.
    struct Delivered {
        int streak;
        double idle;
        double at;
    };
    std::optional<Delivered> delivered_;
};

}  // namespace ostrel
