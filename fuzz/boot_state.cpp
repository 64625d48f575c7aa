// The saved state as the boot script inserts it: only a JSON object, written
// by the writer, with the value the file holds.
#include "bridge/page_bridge.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto text = asText(data, size);
    const auto inserted = ostrel::bootStateJson(text);
    if (!inserted) return 0;
    FUZZ_CHECK(inserted->starts_with("{") && inserted->ends_with("}"));
    const auto value = ostrel::readJson(*inserted);
    FUZZ_CHECK(value && value->is_object() && value == ostrel::readJson(text));
    // One line of script: no break the writer let through. (U+2028 and U+2029
    // may stay raw; string literals take them since ES2019.)
    FUZZ_CHECK(inserted->find('\n') == std::string::npos && inserted->find('\r') == std::string::npos);
    return 0;
}
