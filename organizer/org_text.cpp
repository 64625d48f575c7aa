#include "organizer/org_text.h"

#include <glib.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <memory>

#include "base/text.h"

namespace ostrel {
namespace {

// g_utf8_strdown follows the process locale (Turkish and Lithuanian rules
// switch on with LC_CTYPE), which would make "TIFF" lower to "tıff" for a
// Turkish user. ICU's root locale is the plain Unicode default mapping,
// final sigma and U+0130 included. One case map per thread: they are not
// shared safely.
const UCaseMap* rootCaseMap() {
    struct Close {
        void operator()(UCaseMap* map) const { ucasemap_close(map); }
    };
    thread_local std::unique_ptr<UCaseMap, Close> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, Close> made(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return map.get();
}

}  // namespace

bool orgIsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

std::string orgLower(std::string_view text) {
    if (orgIsAscii(text) || !g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return asciiLower(text);
    const UCaseMap* map = rootCaseMap();
    if (!map) return asciiLower(text);
    std::string out(text.size() * 3 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucasemap_utf8ToLower(map, out.data(), int32_t(out.size()), text.data(), int32_t(text.size()), &status);
    if (U_FAILURE(status)) return asciiLower(text);
    out.resize(size_t(n));
    return out;
}

std::optional<std::string> orgNFC(std::string_view text) {
    if (orgIsAscii(text)) return std::string(text);
    g_autofree char* composed = g_utf8_normalize(text.data(), gssize(text.size()), G_NORMALIZE_NFC);
    if (!composed) return std::nullopt;
    return std::string(composed);
}

}  // namespace ostrel
