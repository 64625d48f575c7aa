#pragma once
// What becomes of a request another process sends over the bus: done, or
// answered as done because the same one was just done, or refused because
// its caller sends faster than any person presses keys. Pure: the time is
// given, so the tests need no clock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace ostrel::linux_desktop {

enum class Admission { Do, AlreadyDone, TooFast };

class RequestGate {
public:
    struct Limits {
        int64_t sameRequestUs;    // a request repeated within this is done once
        double perSecond;         // each caller's sustained rate
        double burst;             // and how many it may send at once
        std::size_t callersKept;  // callers remembered; a flood of new names forgets the idle ones
    };
    static constexpr Limits kDefaults{400'000, 10, 20, 64};

    explicit RequestGate(Limits limits = kDefaults) : limits_(limits) {}

    // An empty request is only counted against its caller: what the handler
    // refuses anyway is not worth remembering.
    Admission admit(const std::string& caller, const std::string& request, int64_t nowUs);
    std::size_t callersRemembered() const { return callers_.size(); }

private:
    struct Bucket {
        double tokens;
        int64_t filledUs;
    };
    void forgetIdleCallers(int64_t nowUs);

    Limits limits_;
    std::map<std::string, Bucket> callers_;
    std::map<std::string, int64_t> lastDoneUs_;
};

}  // namespace ostrel::linux_desktop
