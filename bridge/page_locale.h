#pragma once
// The page's language: a BCP 47 tag for its dates and times, and the
// catalog of its strings beside the page, page/locale/<lang>.json.
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"

namespace ostrel {

struct PageLocale {
    std::string tag;
    Json catalog;
};

// `languages` in the order GLib gives the user's (de_DE.UTF-8, de_DE, de.UTF-8, de, C).
PageLocale pageLocale(const std::vector<std::string>& languages, const std::filesystem::path& pageDir);
// de_DE.UTF-8 -> de-DE, sr_RS@latin -> sr-RS; none for C and POSIX.
std::optional<std::string> languageTag(const std::string& posix);

}  // namespace ostrel
