#pragma once
// Where a tidy looks, and what it makes of one file by its name alone.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/home_folders.h"

namespace ostrel {

struct OrgScope {
    std::string key;             // "desktop", "downloads", "documents" or "workspace"
    std::string label;           // the move record's "fromLabel"
    std::filesystem::path src;   // whose top level is scanned
    std::filesystem::path dest;  // where the kind folders are made
    bool workspace = false;      // the workspace, with its own rules and folder names
};

// Lower-case extensions without the dot; membership is exact.
using OrgExtensions = std::unordered_set<std::string_view>;
extern const OrgExtensions orgVideo, orgImage, orgDoc, orgMusic, orgArchive, orgInstaller, orgPartial, orgWorkspace;

inline constexpr const char* kOrgReview = "🗂 To Review";

// The scopes for the requested keys, in request order, repeats kept. Unknown
// keys give nothing, and so does "workspace" while there is no workspace;
// an earlier page's "claude" is the workspace too.
std::vector<OrgScope> orgScopes(const std::vector<std::string>& keys, const HomeFolders& home,
                                const std::optional<std::filesystem::path>& workspace);

// The folders a tidy of this kind of scope moves files into.
std::vector<std::string> orgKindFolders(bool workspace);

// Either a kind folder (with a note for the review folder) or the left key
// that keeps the file where it is.
struct OrgClass {
    std::optional<std::string> folder;
    std::string note;
    std::optional<std::string> left;
};

// Judges the file by its name. refText is the plan's reference text in its
// composed form (orgRefText); a workspace file named in it is "linked".
OrgClass orgClassify(std::string_view name, bool workspace, std::string_view refText);

// The name split at its last dot: ("a.tar", "gz"); ("README", ""), and a
// leading or trailing dot gives no extension.
std::pair<std::string_view, std::string_view> orgSplitExtension(std::string_view name);

}  // namespace ostrel
