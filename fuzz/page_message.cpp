// The page message decoder: a message decodes only from a JSON object whose
// "t" is the type it reports, and the same text always decodes the same way.
#include <algorithm>

#include "bridge/page_messages.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto body = asText(data, size);
    std::string type;
    const auto message = ostrel::decodePageMessage(body, &type);
    if (!message) return 0;
    const auto json = ostrel::readJson(body);
    FUZZ_CHECK(json && json->is_object());
    FUZZ_CHECK(ostrel::textMember(*json, "t") == type);
    const auto again = ostrel::decodePageMessage(body);
    FUZZ_CHECK(again && again->index() == message->index());
    if (const auto* hits = std::get_if<ostrel::msg::Hits>(&*message)) {
        // Rectangles of four numbers are kept, others passed over.
        const auto& listed = (*json)["rects"];
        FUZZ_CHECK(size_t(std::count_if(listed.begin(), listed.end(), [](const auto& r) { return r.size() == 4; })) ==
                   hits->rects.size());
    }
    return 0;
}
