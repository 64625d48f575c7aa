#pragma once
// What one tidy would do, decided without changing anything on disk.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "organizer/org_classes.h"

namespace ostrel {

inline constexpr size_t kOrgMoveLimit = 3000;
inline constexpr std::chrono::hours kOrgRecentWindow{24};

// One planned move; as JSON, the move record of the page, the tidy record
// and the report.
struct OrgMove {
    std::string name;       // the file's name
    std::string from;       // its absolute path
    std::string fromLabel;  // the scope's label
    std::string dest;       // its absolute path after the move, maybe numbered
    std::string to;         // "Downloads/📄 Docs", "CLAUDE/📸 Photos", ...
    std::string note;       // why it goes to the review folder, or ""
    Json json() const;
    // The same as compact JSON text; the planner only lets UTF-8 through.
    std::string text() const;
};

struct OrgPlan {
    std::vector<OrgMove> moves;       // in planning order
    std::map<std::string, int> left;  // why items stayed, each count at least 1
};

// The dashboard, CLAUDE.md and the task inbox joined, composed; empty
// without a workspace. A file that is missing or not UTF-8 adds nothing.
std::string orgRefText(const std::optional<std::filesystem::path>& workspace);

class FolderListings;

// Plans the scopes in order. Never fails: a folder that cannot be listed is
// skipped, an item that cannot be examined is judged by its name. Folders
// already in the listings are not read again.
OrgPlan orgPlan(const std::vector<OrgScope>& scopes, std::string_view refText,
                std::chrono::system_clock::time_point now);
OrgPlan orgPlan(const std::vector<OrgScope>& scopes, std::string_view refText,
                std::chrono::system_clock::time_point now, FolderListings& listings);

Json orgLeftJson(const std::map<std::string, int>& left);

}  // namespace ostrel
