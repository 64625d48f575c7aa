#pragma once
// When the page's web process may be ended while only the tavik rests, and
// what brings the page back: pure rules, for PageBridge to follow.
#include <chrono>
#include <optional>
#include <string_view>

namespace ostrel {

using std::chrono::milliseconds;

// How long the page stays loaded after it became quiet or was last touched.
// Bringing it back costs about a fifth of a second, within the quarter of a
// second a touch may take, and about 0.3 s of CPU; a loaded page costs 32 MiB
// for as long as it rests. Most touches of a resting panel come in a burst (a
// card closed, then opened again, a second menu command), seconds apart; a
// touch half a minute after the last one is a new visit, which pays the fifth
// of a second.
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
