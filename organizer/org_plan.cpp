#include "organizer/org_plan.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "base/files.h"
#include "base/stored_names.h"
#include "organizer/dir_listing.h"
#include "organizer/org_text.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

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

TimePoint modified(const struct stat& st) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                     std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// What a plan needs to know of an entry besides its name.
struct Look {
    mode_t mode;
    TimePoint modified;
};

std::optional<Look> lookAt(const DirHandle& dir, const std::string& name) {
    auto st = dir.look(name);
    return st ? std::optional<Look>(Look{st->st_mode, modified(*st)}) : std::nullopt;
}

bool utf8(const std::string& s) { return g_utf8_validate(s.data(), gssize(s.size()), nullptr); }

// Why an entry stays, counted per plan in this order.
constexpr std::array<const char*, 7> kLeftKeys{"folders", "recent", "music",    "inprogress",
                                               "archive", "linked", "workspace"};

uint8_t leftIndex(const std::string& key) {
    for (uint8_t i = 0; i < kLeftKeys.size(); ++i)
        if (key == kLeftKeys[i]) return i;
    return 0;  // the classifier gives no other keys
}

// What becomes of an entry, decided before the names are sorted.
struct Verdict {
    enum : uint8_t { skip, leave, move } what;
    uint8_t left = 0;  // an index into kLeftKeys
};

// Names in the order a plan takes them: by the bytes of the composed form,
// the name itself breaking ties between two spellings of one name. Only
// names that are not plain ASCII need composing.
class SortedNames {
public:
    struct Entry {
        std::string_view key;
        const std::string* name;
        Verdict verdict;
    };

    // Each entry is examined and judged as it is listed, in the folder's
    // own order: the cheapest for the file system to answer in, and with
    // the names still close together in memory.
    template <class Judge>
    SortedNames(const std::vector<std::string>& names, const DirHandle& dir, const fs::path& folder,
                const Judge& judge) {
        const auto hidden = hiddenNames(folder);
        entries_.reserve(names.size());
        for (const auto& name : names) {
            if (name.starts_with(".") || (!hidden.empty() && hidden.contains(name))) continue;
            if (orgIsAscii(name)) {
                entries_.push_back({name, &name, judge(name, lookAt(dir, name))});
                continue;
            }
            // Not UTF-8: left out altogether, since it could not be put in
            // a JSON record, and a move without a record could not be undone.
            auto composed = orgNFC(name);
            if (!composed) continue;
            composed_.push_back(std::move(*composed));
            entries_.push_back({composed_.back(), &name, judge(name, lookAt(dir, name))});
        }
        sort();
    }

    auto begin() const { return sorted_.begin(); }
    auto end() const { return sorted_.end(); }

private:
    // The first 16 bytes as two numbers that compare like the bytes do;
    // most names differ there, so most comparisons touch no text.
    struct Head {
        uint64_t a, b;
        uint32_t index;
    };
    static uint64_t word(std::string_view key, size_t from) {
        uint64_t w = 0;
        for (size_t i = 0; i < 8; ++i) w = w << 8 | (from + i < key.size() ? (unsigned char)key[from + i] : 0u);
        return w;
    }

    void sort() {
        std::vector<Head> heads;
        heads.reserve(entries_.size());
        for (uint32_t i = 0; i < entries_.size(); ++i)
            heads.push_back({word(entries_[i].key, 0), word(entries_[i].key, 8), i});
        std::sort(heads.begin(), heads.end(), [this](const Head& x, const Head& y) {
            if (x.a != y.a) return x.a < y.a;
            if (x.b != y.b) return x.b < y.b;
            const Entry &ex = entries_[x.index], &ey = entries_[y.index];
            return ex.key != ey.key ? ex.key < ey.key : *ex.name < *ey.name;
        });
        sorted_.reserve(heads.size());
        for (const auto& h : heads) sorted_.push_back(std::move(entries_[h.index]));
    }

    std::deque<std::string> composed_;  // stays put while it grows
    std::vector<Entry> entries_;
    std::vector<Entry> sorted_;
};

bool sameContents(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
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
std::string joined(const std::string& folder, std::string_view name) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out += folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// Which destinations are taken: by something on disk (each destination
// folder is listed once per plan) or by an earlier move of this plan.
class Destinations {
public:
    explicit Destinations(FolderListings& listings) : listings_(listings) {}

    const std::unordered_set<std::string>& onDisk(const std::string& folder) {
        auto [at, made] = listed_.try_emplace(folder);
        if (made) {
            if (const auto* names = listings_.names(folder)) at->second.insert(names->begin(), names->end());
        }
        return at->second;
    }

    // Claims the first free one of name, base (1).ext, base (2).ext, ... in folder.
    std::string claimFree(const std::string& folder, const std::string& name) {
        const auto& disk = onDisk(folder);
        auto tryClaim = [&](const std::string& candidate) -> std::optional<std::string> {
            if (disk.contains(candidate)) return std::nullopt;
            std::string path = joined(folder, candidate);
            if (!claimed_.insert(path).second) return std::nullopt;
            return path;
        };
        if (auto path = tryClaim(name)) return *path;
        const auto [base, ext] = orgSplitExtension(name);
        for (int j = 1;; ++j) {
            std::string candidate = std::string(base) + " (" + std::to_string(j) + ")";
            if (!ext.empty()) candidate += "." + std::string(ext);
            if (auto path = tryClaim(candidate)) return *path;
        }
    }

private:
    FolderListings& listings_;
    std::unordered_map<std::string, std::unordered_set<std::string>> listed_;
    std::unordered_set<std::string> claimed_;
};

class Planner {
public:
    Planner(std::string_view refText, TimePoint now, FolderListings& listings)
        : refText_(refText), cutoff_(now - kOrgRecentWindow), listings_(listings), destinations_(listings) {}

    void scan(const OrgScope& scope) {
        // A folder whose path is not UTF-8 could not be named in a record.
        if (!utf8(scope.src.native()) || !utf8(scope.dest.native())) return;
        auto dir = DirHandle::open(scope.src);
        const auto* names = dir ? listings_.names(scope.src) : nullptr;
        if (!names) return;
        const Texts texts{scope.src.string(), scope.dest.string(),
                          scope.workspace ? std::string(stored::kWorkspaceMovePrefix)
                                          : scope.dest.filename().string() + "/"};
        auto judge = [&](const std::string& name, const std::optional<Look>& look) {
            return this->judge(scope, name, look);
        };
        for (const auto& entry : SortedNames(*names, *dir, scope.src, judge)) {
            if (entry.verdict.what == Verdict::skip) continue;
            if (entry.verdict.what == Verdict::leave) {
                ++left_[entry.verdict.left];
                continue;
            }
            OrgClass kind = orgClassify(*entry.name, scope.workspace, refText_);
            addMove(scope, texts, *entry.name, std::move(*kind.folder), std::move(kind.note));
            if (plan_.moves.size() >= kOrgMoveLimit) return;
        }
    }

    OrgPlan take() {
        for (size_t i = 0; i < kLeftKeys.size(); ++i)
            if (left_[i] > 0) plan_.left[kLeftKeys[i]] = left_[i];
        return std::move(plan_);
    }

private:
    struct Texts {
        std::string src, dest, toPrefix;
    };

    // An entry that cannot be examined is judged by its name alone.
    Verdict judge(const OrgScope& scope, const std::string& name, const std::optional<Look>& look) const {
        if (look && S_ISLNK(look->mode)) return {Verdict::skip};
        if (look && S_ISDIR(look->mode)) return {Verdict::leave, leftIndex("folders")};
        if (look && look->modified > cutoff_) return {Verdict::leave, leftIndex("recent")};
        const OrgClass kind = orgClassify(name, scope.workspace, refText_);
        if (kind.left) return {Verdict::leave, leftIndex(*kind.left)};
        return {Verdict::move};
    }

    void addMove(const OrgScope& scope, const Texts& texts, const std::string& name, std::string folderName,
                 std::string note) {
        std::string from = joined(texts.src, name);
        std::string folder = joined(texts.dest, folderName);
        if (destinations_.onDisk(folder).contains(name) && sameContents(from, joined(folder, name))) {
            note = "same as the copy already in " + folderName;
            folderName = kOrgReview;
            folder = joined(texts.dest, folderName);
        }
        std::string dest = destinations_.claimFree(folder, name);
        plan_.moves.push_back({name, std::move(from), scope.label, std::move(dest), texts.toPrefix + folderName,
                               std::move(note)});
    }

    std::string_view refText_;
    TimePoint cutoff_;
    FolderListings& listings_;
    Destinations destinations_;
    std::array<int, kLeftKeys.size()> left_{};
    OrgPlan plan_;
};

}  // namespace

std::string orgRefText(const std::optional<fs::path>& workspace) {
    if (!workspace) return "";
    std::string joined;
    for (const char* file : {stored::kDashboard, stored::kWorkspaceNotes, stored::kTaskInbox}) {
        auto text = readFile(*workspace / file, {.maxBytes = size_t(256) << 20});
        if (text && g_utf8_validate(text->data(), gssize(text->size()), nullptr)) joined += *text;
    }
    return orgNFC(joined).value_or("");
}

OrgPlan orgPlan(const std::vector<OrgScope>& scopes, std::string_view refText, TimePoint now) {
    FolderListings listings;
    return orgPlan(scopes, refText, now, listings);
}

OrgPlan orgPlan(const std::vector<OrgScope>& scopes, std::string_view refText, TimePoint now,
                FolderListings& listings) {
    Planner planner(refText, now, listings);
    for (const auto& scope : scopes) planner.scan(scope);
    return planner.take();
}

Json OrgMove::json() const {
    // Built member by member: a braced list goes through a temporary array per member.
    Json out = Json::object();
    auto& members = *out.get_ptr<Json::object_t*>();
    members.reserve(6);
    for (const auto& [key, value] : {std::pair{"name", &name},
                                     {"from", &from},
                                     {"fromLabel", &fromLabel},
                                     {"dest", &dest},
                                     {"to", &to},
                                     {"note", &note}})
        members.emplace(key, *value);
    return out;
}

namespace {

// JSON text of a UTF-8 string: only quotes, backslashes and control
// characters need escaping. The general writer checks every character's
// encoding as well, which costs more than the moves of a run themselves.
void appendQuoted(std::string& out, const std::string& text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

}  // namespace

std::string OrgMove::text() const {
    std::string out;
    out.reserve(name.size() + from.size() + fromLabel.size() + dest.size() + to.size() + note.size() + 80);
    const std::pair<const char*, const std::string*> members[] = {
        {"{\"name\":", &name}, {",\"from\":", &from}, {",\"fromLabel\":", &fromLabel},
        {",\"dest\":", &dest}, {",\"to\":", &to},     {",\"note\":", &note}};
    for (const auto& [key, value] : members) {
        out += key;
        appendQuoted(out, *value);
    }
    return out + "}";
}

Json orgLeftJson(const std::map<std::string, int>& left) {
    Json out = Json::object();
    for (const auto& [key, count] : left) out[key] = count;
    return out;
}

}  // namespace ostrel
