#include "platform/linux/common/request_gate.h"

#include <algorithm>

namespace ostrel::linux_desktop {

Admission RequestGate::admit(const std::string& caller, const std::string& request, int64_t nowUs) {
    if (callers_.size() >= limits_.callersKept && !callers_.count(caller)) forgetIdleCallers(nowUs);
    auto [it, added] = callers_.try_emplace(caller, Bucket{limits_.burst, nowUs});
    Bucket& bucket = it->second;
    const double refill = double(nowUs - bucket.filledUs) / 1e6 * limits_.perSecond;
    bucket.tokens = std::min(limits_.burst, bucket.tokens + std::max(0.0, refill));
    bucket.filledUs = nowUs;
    if (bucket.tokens < 1) return Admission::TooFast;
    bucket.tokens -= 1;

    if (request.empty()) return Admission::Do;
    auto last = lastDoneUs_.find(request);
    if (last != lastDoneUs_.end() && nowUs - last->second < limits_.sameRequestUs) return Admission::AlreadyDone;
    lastDoneUs_[request] = nowUs;
    return Admission::Do;
}

// A caller whose bucket has filled again is no different from a new one.
// When every kept caller is still busy the oldest state goes: memory stays
// bounded and a flood from many names can at worst be let through at the
// full burst once more per name.
void RequestGate::forgetIdleCallers(int64_t nowUs) {
    const int64_t refillUs = int64_t(limits_.burst / limits_.perSecond * 1e6);
    for (auto it = callers_.begin(); it != callers_.end();) {
        it = nowUs - it->second.filledUs >= refillUs ? callers_.erase(it) : std::next(it);
    }
    if (callers_.size() >= limits_.callersKept) callers_.clear();
}

}  // namespace ostrel::linux_desktop
