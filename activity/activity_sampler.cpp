#include "activity/activity_sampler.h"

#include <glib.h>

#include <cmath>

#include "activity/browsers.h"
#include "base/app_identity.h"

namespace ostrel {
namespace {

// A scroll event this long after the last one starts a new streak, and a
// sample this long after it reports none.
constexpr double kStreakGap = 4.0;
// The page counts a rest on from the last sample it was sent, so a sample
// that only says the rest went on is not sent once the rest has lasted this
// long; the first seconds of a rest still go out, as the user stops.
constexpr int kSettledRest = 5;
// Idle read this much below what the page counts means input came between
// two samples; the slack absorbs late ticks and idle read to the second.
constexpr double kIdleSlack = 0.5;
constexpr std::chrono::milliseconds kSampleInterval{1000};
// A resting sampler asks this often all the same: a desktop that missed
// telling a change costs at most this much of the page's picture.
constexpr std::chrono::milliseconds kRestCheck{30000};

int wholeSeconds(double seconds) { return static_cast<int>(std::trunc(seconds)); }

// Browsers put U+200E marks into their names; the page wants the plain name.
std::string withoutLeftToRightMarks(std::string name) {
    static const std::string mark = "\u200E";
    for (auto at = name.find(mark); at != std::string::npos; at = name.find(mark, at)) name.erase(at, mark.size());
    return name;
}

}  // namespace

ActivitySampler::ActivitySampler(MainLoop& loop, const Clock& clock, Activity& activity, BrowserTabs& tabs,
                                 PageCalls& page, const FocusEnforcer& focus)
    : loop_(loop), clock_(clock), activity_(activity), tabs_(tabs), page_(page), focus_(focus) {}

void ActivitySampler::start() {
    sampling_ = !g_getenv("OSTREL_NO_SAMPLER");
    if (sampling_) {
        scrollWatch_ = activity_.watchScroll([this](double dx, double dy) { scrolled(dx, dy); });
        changeWatch_ = activity_.watchChanges([this] { woken(); });
    }
    tickEvery(kSampleInterval);
}

void ActivitySampler::tickEvery(std::chrono::milliseconds interval) {
    timer_ = loop_.every(interval, [this] { sample(); });
}

void ActivitySampler::pageStarted() {
    delivered_.reset();
    woken();
}

// Input, or something else the page must hear of at once. The desktop tells
// from inside its own event handling, which the sample would read again: the
// sample comes next, from the loop.
void ActivitySampler::woken() {
    if (!resting_ || wake_) return;
    wake_ = loop_.after(std::chrono::milliseconds(0), [this] {
        g_debug("woken from the rest: sampling every second again");
        resting_ = false;
        tickEvery(kSampleInterval);
        sample();
        wake_.reset();
    });
}

void ActivitySampler::scrolled(double dx, double dy) {
    if (std::abs(dy) + std::abs(dx) < 0.5) return;
    const double now = clock_.seconds();
    if (now - lastScroll_ > kStreakGap) scrollStart_ = now;
    lastScroll_ = now;
}

int ActivitySampler::scrollStreak(double now) const {
    return now - lastScroll_ < kStreakGap ? wholeSeconds(lastScroll_ - scrollStart_) : 0;
}

// Most seconds repeat the last sample but for the counts at its end, so the
// head is written again only when it changes.
bool ActivitySampler::send(const RunningApp& app, const std::string& url, const std::string& title, double now) {
    const std::string id = app.appId.value_or("");
    Json head{
        {"app", app.name}, {"appId", id}, {"url", url}, {"title", title}, {"browser", browserEngine(id).has_value()}};
    if (head != headOf_) {
        auto written = writeJson(head);
        if (!written) return false;  // text the writer refuses: nothing is sent
        written->pop_back();
        writtenHead_ = std::move(*written);
        headOf_ = std::move(head);
        delivered_.reset();
    }
    const int streak = scrollStreak(now);
    const double idle = activity_.idleSeconds();
    if (pageKnows(streak, idle, now)) return true;
    const std::string counts = ",\"scrollStreak\":" + std::to_string(streak) +
                               ",\"idle\":" + std::to_string(wholeSeconds(idle)) + "}";
    page_.callWithWritten("TAVIK.activity", writtenHead_ + counts);
    delivered_ = Delivered{streak, idle, now};
    return false;
}

// Each call wakes the web process and its allocator for most of a second,
// which is nearly all Ostrel costs at rest; a settled rest changes nothing
// the page cannot count itself. A clock set back is not trusted.
bool ActivitySampler::pageKnows(int streak, double idle, double now) const {
    if (!delivered_ || streak != delivered_->streak || wholeSeconds(idle) < kSettledRest || now < delivered_->at) {
        return false;
    }
    return idle >= delivered_->idle + (now - delivered_->at) - kIdleSlack;
}

void ActivitySampler::sample() {
    if (!sampling_) return;
    const bool settled = read();
    if (!changeWatch_ || settled == resting_) return;
    resting_ = settled;
    g_debug(resting_ ? "the rest has settled: sampling waits for input" : "sampling every second again");
    tickEvery(resting_ ? kRestCheck : kSampleInterval);
}

bool ActivitySampler::read() {
    if (focus_.active()) {
        delivered_.reset();  // the page does not follow samples meanwhile
        return false;
    }
    const double now = clock_.seconds();
    auto front = activity_.activeApplication();
    if (!front) {
        logFront(std::nullopt);
        return send({}, "", "", now);
    }
    // Ostrel's own panel in front tells nothing: report where the user was.
    if (isOwnApp(front->appId)) return send(lastForeign_.value_or(RunningApp{}), lastUrl_, lastTitle_, now);
    lastForeign_ = *front;
    RunningApp shown = *front;
    shown.name = withoutLeftToRightMarks(front->name);
    readTitle(*front);
    logFront(front);
    return send(shown, lastUrl_, lastTitle_, now);
}

// Once per change of window, not per sample: what a bug report needs to
// show which window each behaviour followed.
void ActivitySampler::logFront(const std::optional<RunningApp>& front) {
    if (front == loggedFront_ && loggedOnce_) return;
    loggedFront_ = front;
    loggedOnce_ = true;
    if (!front) {
        g_debug("window in front: none that Ostrel can see");
        return;
    }
    g_debug("window in front: \"%s\" of %s (pid %d)", lastTitle_.c_str(),
            front->appId.value_or(front->name.empty() ? std::string("an unnamed application") : front->name).c_str(),
            front->pid);
}

// The window title is read on every tick (the window system says when it
// changes); a browser's tab comes from what its reader last learnt.
void ActivitySampler::readTitle(const RunningApp& app) {
    lastTitle_ = activity_.windowTitle(app);
    lastUrl_.clear();
    if (!browserEngine(app.appId.value_or(""))) return;
    if (auto tab = tabs_.activeTab(app, lastTitle_)) {
        lastUrl_ = tab->address;
        lastTitle_ = tab->title;
    }
}

}  // namespace ostrel
