#pragma once
// What every target shares: a property that fails stops the run with the input.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline std::string_view asText(const unsigned char* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
