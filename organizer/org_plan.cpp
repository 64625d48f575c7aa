#include "organizer/org_plan.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "organizer/dir_listing.h"
#include "organizer/org_text.h"
#include "platform/files.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

struct Entry {
    std::string name;
    std::string order;  // the composed name, compared byte by byte
};

// File managers hide the names listed one per line in a folder's ".hidden".
std::unordered_set<std::string> hiddenNames(const fs::path& folder) {
    std::unordered_set<std::string> names;
    auto text = readFile(folder / ".hidden");
    if (!text) return names;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.insert(std::move(line));
        start = end + 1;
    }
    return names;
}

// Names that are not UTF-8 are left out altogether: they could not be put
// in a JSON record, and a move without a record could not be undone.
std::vector<Entry> visibleEntries(const std::vector<std::string>& names, const fs::path& folder) {
    const auto hidden = hiddenNames(folder);
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (const auto& name : names) {
        if (name.starts_with(".") || hidden.contains(name)) continue;
        if (auto order = orgNFC(name)) entries.push_back({name, std::move(*order)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return entries;
}

TimePoint modified(const struct stat& st) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                     std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

bool sameContents(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), std::streamsize(ba.size()));
        fb.read(bb.data(), std::streamsize(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    }
    return fa.eof() && fb.eof();
}

// Which destinations are taken: by something on disk (each destination
// folder is listed once per plan) or by an earlier move of this plan.
class Destinations {
public:
    bool onDisk(const fs::path& folder, const std::string& name) { return existing(folder).contains(name); }
    bool taken(const fs::path& folder, const std::string& name) {
        return onDisk(folder, name) || claimed_.contains((folder / name).string());
    }
    void claim(const fs::path& dest) { claimed_.insert(dest.string()); }

    // The first free one of name, base (1).ext, base (2).ext, ...
    std::string freeName(const fs::path& folder, const std::string& name) {
        if (!taken(folder, name)) return name;
        const auto [base, ext] = orgSplitExtension(name);
        for (int j = 1;; ++j) {
            std::string candidate = std::string(base) + " (" + std::to_string(j) + ")";
            if (!ext.empty()) candidate += "." + std::string(ext);
            if (!taken(folder, candidate)) return candidate;
        }
    }

private:
    const std::unordered_set<std::string>& existing(const fs::path& folder) {
        auto [at, made] = listed_.try_emplace(folder.string());
        if (made) {
            auto dir = DirHandle::open(folder);
            auto names = dir ? dir->names() : std::nullopt;
            if (names) at->second.insert(names->begin(), names->end());
        }
        return at->second;
    }

    std::unordered_map<std::string, std::unordered_set<std::string>> listed_;
    std::unordered_set<std::string> claimed_;
};

class Planner {
public:
    Planner(std::string_view refText, TimePoint now) : refText_(refText), cutoff_(now - kOrgRecentWindow) {}

    void scan(const OrgScope& scope) {
        auto dir = DirHandle::open(scope.src);
        auto names = dir ? dir->names() : std::nullopt;
        if (!names) return;
        for (const auto& entry : visibleEntries(*names, scope.src)) {
            if (!consider(scope, entry.name, dir->look(entry.name))) continue;
            if (plan_.moves.size() >= kOrgMoveLimit) return;
        }
    }

    OrgPlan take() { return std::move(plan_); }

private:
    // True when the entry was planned as a move.
    bool consider(const OrgScope& scope, const std::string& name, const std::optional<struct stat>& st) {
        if (st && S_ISLNK(st->st_mode)) return false;
        if (st && S_ISDIR(st->st_mode)) return leave("folders");
        if (st && modified(*st) > cutoff_) return leave("recent");
        OrgClass kind = orgClassify(name, scope.claude, refText_);
        if (kind.left) return leave(*kind.left);
        addMove(scope, name, *kind.folder, std::move(kind.note));
        return true;
    }

    bool leave(const std::string& key) {
        ++plan_.left[key];
        return false;
    }

    void addMove(const OrgScope& scope, const std::string& name, std::string folderName, std::string note) {
        const fs::path from = scope.src / name;
        fs::path folder = scope.dest / folderName;
        if (destinations_.taken(folder, name) && destinations_.onDisk(folder, name) && sameContents(from, folder / name)) {
            note = "same as the copy already in " + folderName;
            folderName = kOrgReview;
            folder = scope.dest / folderName;
        }
        const fs::path dest = folder / destinations_.freeName(folder, name);
        destinations_.claim(dest);
        const std::string to = (scope.claude ? std::string("CLAUDE/") : scope.dest.filename().string() + "/") + folderName;
        plan_.moves.push_back(Json{{"name", name},          {"from", from.string()}, {"fromLabel", scope.label},
                                   {"dest", dest.string()}, {"to", to},              {"note", std::move(note)}});
    }

    std::string_view refText_;
    TimePoint cutoff_;
    Destinations destinations_;
    OrgPlan plan_;
};

}  // namespace

std::string orgRefText(const std::optional<fs::path>& workspace) {
    if (!workspace) return "";
    std::string joined;
    for (const char* file : {"dashboards/command-center.html", "CLAUDE.md", "TASK-INBOX.md"}) {
        auto text = readFile(*workspace / file);
        if (text && g_utf8_validate(text->data(), gssize(text->size()), nullptr)) joined += *text;
    }
    return orgNFC(joined).value_or("");
}

OrgPlan orgPlan(const std::vector<OrgScope>& scopes, std::string_view refText, TimePoint now) {
    Planner planner(refText, now);
    for (const auto& scope : scopes) planner.scan(scope);
    return planner.take();
}

Json orgLeftJson(const std::map<std::string, int>& left) {
    Json out = Json::object();
    for (const auto& [key, count] : left) out[key] = count;
    return out;
}

}  // namespace ostrel
