// The dashboard digest: any text gives an object with its two lists, the
// to-do list never longer than 14, and the writer can always write it.
#include <chrono>

#include "base/json.h"
#include "fuzz_support.h"
#include "workspace/hq_digest.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1772442000));
    const ostrel::Json digest = ostrel::hqDigest(asText(data, size), now);
    FUZZ_CHECK(digest.is_object());
    FUZZ_CHECK(digest.contains("focus") && digest["focus"].is_array());
    FUZZ_CHECK(digest.contains("todo") && digest["todo"].is_array());
    FUZZ_CHECK(digest["todo"].size() <= 14);
    FUZZ_CHECK(ostrel::writeJson(digest).has_value());
    return 0;
}
