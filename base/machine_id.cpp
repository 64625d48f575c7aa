#include "base/machine_id.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "base/files.h"

namespace ostrel {
namespace {

// Ostrel's own key, so no other program's hash of the same id matches ours.
constexpr std::string_view kAppKey = "3f9c1b7e5a2d4e08b6c4a1f0d8e2b957";

// A machine id is 32 hex digits on one line (machine-id(5)).
std::optional<std::string> idIn(const std::filesystem::path& file) {
    auto text = readFile(file, {.maxBytes = 4096});
    if (!text) return std::nullopt;
    std::string id(text->begin(), std::find_if(text->begin(), text->end(), [](char c) { return c == '\n'; }));
    if (id.size() != 32 || !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return id;
}

std::string keyedHash(const std::string& id) {
    g_autofree char* digest = g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(id.data()),
                                                      id.size(), reinterpret_cast<const guchar*>(kAppKey.data()),
                                                      kAppKey.size());
    return std::string(digest, 16);
}

}  // namespace

std::string appMachineId(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& fallback) {
    for (const auto& source : sources)
        if (auto id = idIn(source)) return keyedHash(*id);
    if (auto kept = idIn(fallback)) return keyedHash(*kept);
    g_autofree char* uuid = g_uuid_string_random();
    std::string made;
    for (const char* c = uuid; *c; ++c)
        if (*c != '-') made += *c;
    std::error_code ec;
    std::filesystem::create_directories(fallback.parent_path(), ec);
    if (!writeFileAtomically(fallback, made + "\n"))
        g_debug("this computer's id is not kept; it changes at the next start");
    return keyedHash(made);
}

}  // namespace ostrel
