#include "bridge/page_locale.h"

#include "base/files.h"

namespace ostrel {
namespace {

constexpr ReadLimits kCatalogLimit{size_t(4) << 20};

// A file that is not an object of texts counts as missing: half a catalog
// read wrongly is worse than English.
std::optional<Json> catalogAt(const std::filesystem::path& file) {
    const auto text = readFile(file, kCatalogLimit);
    if (!text) return std::nullopt;
    auto catalog = readJson(*text);
    if (!catalog || !catalog->is_object()) return std::nullopt;
    for (const auto& [source, translation] : catalog->items())
        if (!translation.is_string()) return std::nullopt;
    return catalog;
}

}  // namespace

std::optional<std::string> languageTag(const std::string& posix) {
    std::string tag = posix.substr(0, posix.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return std::nullopt;
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

PageLocale pageLocale(const std::vector<std::string>& languages, const std::filesystem::path& pageDir) {
    PageLocale locale{"", Json::object()};
    bool found = false;
    for (const std::string& name : languages) {
        const auto tag = languageTag(name);
        if (!tag) continue;
        if (locale.tag.empty()) locale.tag = *tag;
        // The codeset and modifier forms name the same catalog as the plain one after them.
        if (found || name.find_first_of(".@/") != std::string::npos) continue;
        if (auto catalog = catalogAt(pageDir / "locale" / (name + ".json"))) {
            locale.catalog = std::move(*catalog);
            found = true;
        }
    }
    if (locale.tag.empty()) locale.tag = "en";
    return locale;
}

}  // namespace ostrel
