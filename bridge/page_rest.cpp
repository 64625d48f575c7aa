#include "bridge/page_rest.h"

#include <algorithm>
#include <array>

namespace ostrel {

std::optional<milliseconds> awayIn(const PageRest& rest, milliseconds now, milliseconds sinceTouch,
                                   milliseconds after) {
    if (!rest.quiet) return std::nullopt;
    const milliseconds wait = std::max(milliseconds(0), after - sinceTouch);
    if (rest.due && *rest.due - now < wait + kShortestAway) return std::nullopt;
    return wait;
}

std::optional<milliseconds> backIn(std::optional<milliseconds> due, milliseconds now) {
    if (!due) return std::nullopt;
    return std::max(milliseconds(0), *due - kBackBeforeDue - now);
}

// A sample, the tasks, the time log's figures and the machine's sleep show
// on a resting panel only once a card is open, and a loaded page gets the
// tasks and figures fresh anyway; the user coming into the panel or leaving
// it matters only to a block's nudges, which a resting page has none of;
// every other call is news for the user.
CallAway callWhileAway(std::string_view function) {
    constexpr std::array kKept{"TAVIK.activity", "TAVIK.hq", "TAVIK.time", "TAVIK.sleep", "TAVIK.inPanel"};
    return std::find(kKept.begin(), kKept.end(), function) != kKept.end() ? CallAway::Keep : CallAway::Wake;
}

}  // namespace ostrel
