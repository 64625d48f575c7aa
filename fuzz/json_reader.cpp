// The JSON reader: whatever it accepts, the writer writes, and reading that
// back gives the same value. Sweep files and records go through it as read.
#include "base/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto value = ostrel::readJson(asText(data, size));
    if (!value) return 0;
    const auto text = ostrel::writeJson(*value);
    if (!text) return 0;  // nested too deep to write, or text that is not UTF-8
    const auto again = ostrel::readJson(*text);
    FUZZ_CHECK(again && *again == *value);
    FUZZ_CHECK(ostrel::writeJson(*again) == text);
    return 0;
}
