// The time-log merge: a log it replaces keeps every member other tools
// wrote, and every session it had, in order, with the new one after them.
#include "timelog/time_log_merge.h"
#include "base/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    constexpr double kStart = 1772400000000.0, kNow = 1772442000000.0;
    const ostrel::Json entry{{"p", "ostrel"}, {"s", kStart}, {"e", kStart + 60000}};
    const auto log = asText(data, size);
    const auto merged = ostrel::mergeTimeLog(log, entry, kNow);
    if (!merged) return 0;
    const auto before = ostrel::readSortedJson(log);
    const auto after = ostrel::readSortedJson(*merged);
    FUZZ_CHECK(before && before->is_object() && after && after->is_object());
    for (const auto& [key, value] : before->items()) {
        if (key == "sessions" || key == "updated") continue;
        FUZZ_CHECK(after->contains(key) && (*after)[key] == value);
    }
    const auto& old = before->contains("sessions") ? (*before)["sessions"] : ostrel::SortedJson::array();
    const auto& now = (*after)["sessions"];
    FUZZ_CHECK(now.size() == old.size() + 1);
    for (size_t i = 0; i < old.size(); ++i) FUZZ_CHECK(now[i] == old[i]);
    return 0;
}
