#include "platform/linux/common/request_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::linux_desktop {
namespace {

constexpr int64_t kMs = 1000;
constexpr RequestGate::Limits kLimits{400 * kMs, 10, 20, 8};

TEST(RequestGate, RepeatsWithinAMomentAreDoneOnceWhoeverSendsThem) {
    struct Step {
        const char* caller;
        const char* request;
        int64_t atMs;
        Admission expected;
    };
    RequestGate gate(kLimits);
    for (const Step& s : std::vector<Step>{
             {":1.5", "block", 0, Admission::Do},
             {":1.5", "block", 100, Admission::AlreadyDone},
             {":1.9", "block", 200, Admission::AlreadyDone},  // another caller, the same work
             {":1.9", "show", 200, Admission::Do},            // another request is its own
             {":1.5", "block", 399, Admission::AlreadyDone},
             {":1.5", "block", 400, Admission::Do},  // the moment is counted from the last done
             {":1.5", "block", 700, Admission::AlreadyDone},
             {":1.5", "", 700, Admission::Do},  // an unknown request is left to the handler
             {":1.5", "", 701, Admission::Do},
         }) {
        EXPECT_EQ(gate.admit(s.caller, s.request, s.atMs * kMs), s.expected)
            << s.caller << " " << s.request << " at " << s.atMs << " ms";
    }
}

TEST(RequestGate, AFloodingCallerIsRefusedAloneAndRecovers) {
    RequestGate gate(kLimits);
    int refused = 0;
    for (int i = 0; i < 1000; ++i) refused += gate.admit(":1.66", "block", i) == Admission::TooFast;
    EXPECT_EQ(refused, 1000 - 20);  // its burst, then nothing within that millisecond
    EXPECT_EQ(gate.admit(":1.7", "show", 1 * kMs), Admission::Do);
    EXPECT_EQ(gate.admit(":1.66", "space", 50 * kMs), Admission::TooFast);
    // Ten a second come back: one after a tenth of a second.
    EXPECT_EQ(gate.admit(":1.66", "space", 101 * kMs), Admission::Do);
    EXPECT_EQ(gate.admit(":1.66", "show", 102 * kMs), Admission::TooFast);
    // A caller that sends at the sustained rate is never refused.
    RequestGate steady(kLimits);
    for (int i = 0; i < 200; ++i) ASSERT_NE(steady.admit(":1.8", "", i * 100 * kMs), Admission::TooFast) << i;
}

TEST(RequestGate, ManyCallersCostBoundedMemoryAndIdleOnesAreForgottenFirst) {
    RequestGate gate(kLimits);
    for (int i = 0; i < 100000; ++i) gate.admit(":1." + std::to_string(i), "", i);
    EXPECT_LE(gate.callersRemembered(), kLimits.callersKept);

    // A flooder that stays busy keeps its debt while idle callers come and go.
    RequestGate mixed(kLimits);
    int64_t now = 0;
    for (int i = 0; i < 25; ++i) mixed.admit(":1.66", "", now);
    for (int i = 0; i < 7; ++i) mixed.admit(":1.idle" + std::to_string(i), "", now);
    now += 3 * 1000 * kMs;  // the idle ones' buckets are full again; the flooder goes on
    for (int i = 0; i < 40; ++i) mixed.admit(":1.66", "", now);
    mixed.admit(":1.new", "", now);
    EXPECT_EQ(mixed.admit(":1.66", "", now), Admission::TooFast);
}

}  // namespace
}  // namespace ostrel::linux_desktop
