// The once-a-second activity sample and the scroll streak behind it.
#include <glib.h>

#include <cmath>

#include "app/app_delegate.h"

namespace ostrel {
namespace {

// A scroll event this long after the last one starts a new streak, and a
// sample this long after it reports none.
constexpr double kStreakGap = 4.0;
// Tab scripts cost a round trip to the browser: at most every other tick.
constexpr double kBrowserRecheck = 1.4;

int wholeSeconds(double seconds) { return static_cast<int>(std::trunc(seconds)); }

// Browsers put U+200E marks into their names; the page wants the plain name.
std::string withoutLeftToRightMarks(std::string name) {
    static const std::string mark = "\u200E";
    for (auto at = name.find(mark); at != std::string::npos; at = name.find(mark, at)) name.erase(at, mark.size());
    return name;
}

}  // namespace

// OSTREL_NO_SAMPLER=1 leaves the sampler out, so bench/sampler.py can
// weigh what it costs the app at rest.
void AppDelegate::startScrollMonitor() {
    sampling = !g_getenv("OSTREL_NO_SAMPLER");
    if (!sampling) return;
    scrollMonitor = platform.activity().monitorScroll([this](double dx, double dy) { scrolled(dx, dy); });
}

void AppDelegate::scrolled(double dx, double dy) {
    if (std::abs(dy) + std::abs(dx) < 0.5) return;
    const double now = platform.clock().seconds();
    if (now - lastScroll > kStreakGap) scrollStart = now;
    lastScroll = now;
}

double AppDelegate::idleSeconds() { return platform.activity().idleSeconds(); }

bool AppDelegate::isOwn(const std::optional<std::string>& bundle) const { return bundle == std::optional<std::string>(kAppId); }

int AppDelegate::scrollStreak(double now) const {
    return now - lastScroll < kStreakGap ? wholeSeconds(lastScroll - scrollStart) : 0;
}

Json AppDelegate::sampleOf(const RunningApp& app, const std::string& url, const std::string& title, double now) {
    const std::string bundle = app.bundle.value_or("");
    return Json{{"app", app.name},
                {"bundle", bundle},
                {"url", url},
                {"title", title},
                {"browser", browsers.contains(bundle)},
                {"scrollStreak", scrollStreak(now)},
                {"idle", wholeSeconds(idleSeconds())}};
}

void AppDelegate::pushActivity() {
    if (takeover || !sampling) return;
    const double now = platform.clock().seconds();
    auto front = platform.activity().frontmostApplication();
    if (!front) {
        callJS("TAVIK.activity", sampleOf({}, "", "", now));
        return;
    }
    // Ostrel's own panel in front tells nothing: report where the user was.
    if (isOwn(front->bundle)) {
        callJS("TAVIK.activity", sampleOf(lastForeign.value_or(RunningApp{}), lastURL, lastTitle, now));
        return;
    }
    const bool changed = !lastForeign || lastForeign->bundle != front->bundle;
    lastForeign = *front;
    RunningApp shown = *front;
    shown.name = withoutLeftToRightMarks(front->name);
    readTitle(*front, changed, now);
    callJS("TAVIK.activity", sampleOf(shown, lastURL, lastTitle, now));
}

// A browser's tab is read on a switch and then at most every kBrowserRecheck;
// any other application's title on every tick.
void AppDelegate::readTitle(const RunningApp& app, bool changed, double now) {
    const std::string bundle = app.bundle.value_or("");
    auto kind = browsers.find(bundle);
    if (kind == browsers.end()) {
        lastURL.clear();
        lastTitle = axTitle(app);
        return;
    }
    if (now - lastBrowserCheck < kBrowserRecheck && !changed) return;
    lastBrowserCheck = now;
    if (auto tab = browserInfo(bundle, kind->second)) {
        std::tie(lastURL, lastTitle) = *tab;
    } else {
        lastURL.clear();
        lastTitle = axTitle(app);
    }
}

}  // namespace ostrel
