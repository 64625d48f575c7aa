// Hit rectangles into pixels: any numbers the page sends give a rectangle
// inside the panel, with no undefined conversion on the way.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "platform/geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    double v[6] = {};
    std::memcpy(v, data, std::min(size, sizeof v));
    const double width = std::fabs(std::fmod(v[4], 10000.0)), height = std::fabs(std::fmod(v[5], 10000.0));
    if (!std::isfinite(width) || !std::isfinite(height)) return 0;
    const auto p = ostrel::hitPixels({v[0], v[1], v[2], v[3]}, width, height);
    FUZZ_CHECK(p.x >= 0 && p.y >= 0 && p.width >= 0 && p.height >= 0);
    FUZZ_CHECK(p.x + p.width <= std::ceil(width) && p.y + p.height <= std::ceil(height));
    return 0;
}
