/*
 * Lower-cases and orders texts by their bytes, with no locale asked. Neither function keeps state
 * between calls.
 */
#include "base/text.h"

#include <glib.h>

namespace ostrel {

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
}

int compareNumeric(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            // With the zeros skipped, "007" and "7" tie and the scan goes on; a run of zeros is
            // left empty and counts as 0. Nothing is converted to a number, so long runs cannot
            // overflow.
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Without leading zeros, the longer run of digits is the larger number.
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            if (int c = a.substr(i, ei - i).compare(b.substr(j, ej - j)); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // The shared part tied, so the text with something left comes later: "v1a" follows "v1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace ostrel
