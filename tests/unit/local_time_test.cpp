/*
 * Checks that a time point is formatted in the zone the process is set to, with the caller's
 * pattern.
 */
#include "base/local_time.h"

#include <gtest/gtest.h>

#include "fake/zone_scope.h"

namespace ostrel {
namespace {

TEST(LocalTime, FormatsInTheUsersZoneWithA24HourClock) {
    fake::ZoneScope zone("Pacific/Auckland");
    // 2026-03-02 09:30 UTC is 22:30 the same day in Auckland (NZDT, +13).
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1772443800));
    EXPECT_EQ(localTime(at, "%Y-%m-%d %H:%M"), "2026-03-02 22:30");
    // Two hours later it is 00:30 in Auckland, so the local date has moved on while the UTC date
    // has not.
    EXPECT_EQ(localTime(at + std::chrono::hours(2), "%Y-%m-%d"), "2026-03-03");
    EXPECT_EQ(localTime(at, "%Y-%m-%d-%H%M"), "2026-03-02-2230");
}

}  // namespace
}  // namespace ostrel
