#pragma once
// When the page's web process may be ended while only the tavik rests, and
// what brings the page back: pure rules, for PageBridge to follow.
#include <chrono>
#include <optional>
#include <string_view>

namespace ostrel {

using std::chrono::milliseconds;

// How long the page stays loaded after it became quiet or was last touched.
// Measured with bench/quiet on X11: a return takes about 150 ms of CPU (the
// press to the open card ran 320 ms of the process tree's CPU, against 180 ms
// with the page loaded) and has the page ready 150 to 200 ms after the press,
// inside the quarter of a second a touch may take; the loaded page costs
// 28 MiB more memory and about 0.1 ms/s more CPU for as long as it rests. So a
// return costs in CPU what twenty-five minutes of a loaded page do, while the
// memory comes back at once. Touches of a resting panel come in bursts,
// seconds apart (a card closed and opened again, a second command from the
// tray): half a minute keeps the page for those, and lets it go early in any
// longer rest, where the memory counts.
constexpr milliseconds kPageAwayAfter{30'000};
// An end is not worth it when the page must be back sooner than this.
constexpr milliseconds kShortestAway{60'000};
// A page brought back for its own timer is loaded this long before it is due.
constexpr milliseconds kBackBeforeDue{1'000};

// What the page said of itself in its last "rest".
struct PageRest {
    bool quiet = false;
    std::optional<milliseconds> due;  // on the monotonic clock
};

// How long from now until the page may be asked to go away: none while it is
// busy, or while it must run again too soon for an end to be worth it.
std::optional<milliseconds> awayIn(const PageRest& rest, milliseconds now, milliseconds sinceTouch,
                                   milliseconds after = kPageAwayAfter);

// How long from now until a page away must be loaded again; none when
// nothing is due.
std::optional<milliseconds> backIn(std::optional<milliseconds> due, milliseconds now);

// What a page call does while the page is away.
enum class CallAway {
    Wake,  // changes what the page shows: the page comes back, and gets it first
    Keep,  // only keeps the page up to date: the newest waits for its return
};
CallAway callWhileAway(std::string_view function);

}  // namespace ostrel
