// The dashboard digest: any text gives an object with its two lists, the
// to-do list never longer than 14, and the writer can always write it. Each
// line counts as it would alone, although the digest reads them together:
// the focus list is the lines' own focus lists one after another.
#include <glib.h>

#include <chrono>

#include "base/json.h"
#include "fuzz_support.h"
#include "workspace/hq_digest.h"

namespace {

const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1772442000));

std::string focusIds(const ostrel::Json& digest) {
    std::string ids;
    for (const auto& task : digest["focus"]) ids += task["id"].get<std::string>() + '\n';
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view text = asText(data, size);
    const ostrel::Json digest = ostrel::hqDigest(text, kNow);
    FUZZ_CHECK(digest.is_object());
    FUZZ_CHECK(digest.contains("focus") && digest["focus"].is_array());
    FUZZ_CHECK(digest.contains("todo") && digest["todo"].is_array());
    FUZZ_CHECK(digest["todo"].size() <= 14);
    FUZZ_CHECK(ostrel::writeJson(digest).has_value());
    if (!g_utf8_validate_len(text.data(), gssize(text.size()), nullptr)) return 0;
    std::string alone;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        alone += focusIds(ostrel::hqDigest(rest.substr(0, end), kNow));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    FUZZ_CHECK(focusIds(digest) == alone);
    return 0;
}
