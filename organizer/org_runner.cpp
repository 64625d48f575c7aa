#include "organizer/org_runner.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <mutex>
#include <regex>
#include <unordered_set>

#include "base/files.h"
#include "base/local_time.h"
#include "base/unique_fd.h"
#include "organizer/dir_listing.h"
#include "organizer/org_plan.h"
#include "organizer/org_report.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordPrefix = "files-tidy-";
constexpr const char* kCreatedFolders = "createdFolders";
constexpr size_t kFirstBatch = 256;
constexpr size_t kLargestBatch = 1024;

bool occupied(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The record and report of one run share a name: the minute, then the
// first 8 digits of the computer's id, so two computers sharing the folder
// never take each other's names. Two runs of one computer in one minute get
// "_002", "_003"...: "_" sorts after ".", so the later one still comes last
// in plain text order, where undo looks for the newest.
std::optional<fs::path> freeStem(const fs::path& organizer, const std::string& stamp, const std::string& machine) {
    for (int n = 1; n <= 999; ++n) {
        std::string stem = kRecordPrefix + stamp;
        if (!machine.empty()) stem += "-" + machine.substr(0, 8);
        if (n > 1) stem += "_" + std::string(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
        if (!occupied(organizer / (stem + ".json")) && !occupied(organizer / (stem + ".md"))) return organizer / stem;
    }
    return std::nullopt;
}

double millis(std::chrono::system_clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

// Never throws: an error text that is not UTF-8 is better mended than lost
// with its record.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A list of JSON values already written out, one to a line.
std::string listText(const std::vector<const std::string*>& items) {
    if (items.empty()) return "[]";
    size_t size = 8;
    for (const auto* item : items) size += item->size() + 6;
    std::string out;
    out.reserve(size);
    out += "[\n    ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ",\n    ";
        out += *items[i];
    }
    out += "\n  ]";
    return out;
}

// Carries out the moves of a plan in order, each failure kept with its reason.
class Runner {
public:
    Runner(const std::vector<OrgMove>& moves, const OrgMover& move) : moves_(moves), move_(move) {
        texts_.reserve(moves.size());
        for (const auto& m : moves) texts_.push_back(m.text());
    }

    // Called once a kind folder is made, before anything moves into it.
    void onFolderMade(std::function<void()> made) { folderMade_ = std::move(made); }

    void carry(size_t index) {
        const OrgMove& m = moves_[index];
        if (auto error = makeFolder(m.dest.substr(0, m.dest.rfind('/')))) return fail(index, *error);
        if (auto error = move_(m.from, m.dest)) return fail(index, *error);
        moved_.push_back(index);
        movedTexts_.push_back(&texts_[index]);
    }

    std::vector<const std::string*> texts(size_t from, size_t to) const {
        std::vector<const std::string*> out;
        for (size_t i = from; i < to; ++i) out.push_back(&texts_[i]);
        return out;
    }
    const std::vector<const std::string*>& movedTexts() const { return movedTexts_; }
    std::vector<const std::string*> failedTexts() const { return pointers(failedTexts_); }
    std::vector<const std::string*> createdTexts() const { return pointers(createdTexts_); }

    std::vector<Json> moved() const {
        std::vector<Json> out;
        out.reserve(moved_.size());
        for (size_t i : moved_) out.push_back(moves_[i].json());
        return out;
    }
    const std::vector<Json>& failed() const { return failed_; }

private:
    static std::vector<const std::string*> pointers(const std::deque<std::string>& texts) {
        std::vector<const std::string*> out;
        for (const auto& t : texts) out.push_back(&t);
        return out;
    }

    std::optional<std::string> makeFolder(const std::string& folder) {
        if (made_.contains(folder)) return std::nullopt;
        std::error_code ec;
        const bool created = fs::create_directories(folder, ec);
        if (ec) return ec.message();
        made_.insert(folder);
        if (created) {
            createdTexts_.push_back(compact(Json(folder)));
            if (folderMade_) folderMade_();
        }
        return std::nullopt;
    }

    void fail(size_t index, const std::string& error) {
        Json record = moves_[index].json();
        record["error"] = error;
        failedTexts_.push_back(compact(record));
        failed_.push_back(std::move(record));
    }

    const std::vector<OrgMove>& moves_;
    const OrgMover& move_;
    std::function<void()> folderMade_;
    std::vector<std::string> texts_;
    std::vector<size_t> moved_;
    std::vector<const std::string*> movedTexts_;
    std::vector<Json> failed_;
    std::deque<std::string> failedTexts_;  // stays put while it grows
    std::deque<std::string> createdTexts_;
    std::unordered_set<std::string> made_;
};

// The record is kept current while the run goes: before each batch of
// moves it lists what is done and, under "pending", what is about to be
// done, so that a run cut short by a crash or a power cut can still be
// undone in full. The last write has the plain record with no "pending".
// Each move is written out once and the record put together from those
// texts, so keeping it current costs little more than the disk writes.
// A kind folder the run makes is listed before anything moves into it, so
// undo can take away every one it emptied and none that was there before.
class RunRecord {
public:
    RunRecord(std::optional<fs::path> stem, const Clock& clock, const Json& left, const std::string& machine)
        : stem_(std::move(stem)),
          clock_(clock),
          left_(left.dump()),
          machine_(machine.empty() ? "" : ",\n  \"machine\": " + compact(Json(machine))) {}

    // False when it could not be written.
    bool write(const Runner& runner, const std::vector<const std::string*>* pending = nullptr) const {
        if (!stem_) return false;
        std::string text = "{\n  \"date\": " + Json(millis(clock_.now())).dump() + machine_ +
                           ",\n  \"moved\": " + listText(runner.movedTexts()) +
                           ",\n  \"failed\": " + listText(runner.failedTexts()) + ",\n  \"left\": " + left_ +
                           ",\n  \"undone\": false,\n  \"" + kCreatedFolders + "\": " + listText(runner.createdTexts());
        if (pending) text += ",\n  \"pending\": " + listText(*pending);
        return writeFileAtomically(stem_->string() + ".json", text + "\n}\n");
    }

    std::string reportPath() const { return stem_ ? stem_->string() + ".md" : ""; }

private:
    std::optional<fs::path> stem_;
    const Clock& clock_;
    std::string left_;
    std::string machine_;
};

// A JSON list that takes the values over instead of copying them.
Json listOf(std::vector<Json> values) {
    Json list = Json::array();
    *list.get_ptr<Json::array_t*>() = std::move(values);
    return list;
}

Json planAnswer(const TidyRequest& request, const std::string& refText, const Clock& clock) {
    auto plan = orgPlan(request.scopes, refText, clock.now());
    std::vector<Json> moves;
    moves.reserve(plan.moves.size());
    for (const auto& m : plan.moves) moves.push_back(m.json());
    return {{"kind", "plan"},
            {"total", plan.moves.size()},
            {"moves", listOf(std::move(moves))},
            {"left", orgLeftJson(plan.left)}};
}

std::optional<fs::path> recordStem(const std::optional<fs::path>& organizer, const Clock& clock,
                                   const std::string& machine) {
    if (!organizer) return std::nullopt;
    std::error_code ec;
    fs::create_directories(*organizer, ec);
    return freeStem(*organizer, orgStamp(clock.now()), machine);
}

}  // namespace

Json orgCarryOut(const OrgPlan& plan, const std::optional<fs::path>& organizer, const Clock& clock,
                 const OrgMover& move, const std::string& machine) {
    const Json left = orgLeftJson(plan.left);
    const RunRecord record(recordStem(organizer, clock, machine), clock, left, machine);
    Runner runner(plan.moves, move);
    std::vector<const std::string*> pending;
    bool recorded = true;
    runner.onFolderMade([&] { recorded = record.write(runner, &pending) && recorded; });
    std::optional<std::string> stopped;
    for (size_t at = 0, batch = kFirstBatch;; batch = std::min(batch * 4, kLargestBatch)) {
        const size_t end = std::min(plan.moves.size(), at + batch);
        pending = runner.texts(at, end);
        // A move the record does not list could never be undone.
        if (!record.write(runner, &pending) || !recorded) {
            stopped = organizer ? "The tidy stopped before moving " + std::to_string(plan.moves.size() - at) +
                                      (plan.moves.size() - at == 1 ? " file" : " files") +
                                      ": its record could not be written in " + organizer->string() +
                                      " (is the disk full or read-only?)."
                                : "Choose your CLAUDE folder first: the tidy keeps its record there, so that it can "
                                  "be undone.";
            break;
        }
        for (; at < end; ++at) runner.carry(at);
        if (at >= plan.moves.size()) break;
    }
    const bool ranAtAll = !stopped || !runner.movedTexts().empty() || !runner.failed().empty();
    if (ranAtAll) record.write(runner);
    std::vector<Json> moved = runner.moved();
    const std::string report = ranAtAll ? record.reportPath() : "";
    if (!report.empty()) writeFileAtomically(report, orgReport(moved, runner.failed(), plan.left, clock.now()));
    Json answer{{"kind", "run"},
                {"moved", listOf(std::move(moved))},
                {"failed", listOf(runner.failed())},
                {"left", left},
                {"report", report},
                {"reportPath", report}};
    if (stopped) answer["error"] = *stopped;
    return answer;
}

namespace {

std::vector<std::string> recordNames(const fs::path& organizer) {
    auto dir = DirHandle::open(organizer);
    auto names = dir ? dir->names() : std::nullopt;
    std::vector<std::string> kept;
    for (auto& name : names.value_or(std::vector<std::string>{}))
        if (name.starts_with(kRecordPrefix) && name.ends_with(".json")) kept.push_back(std::move(name));
    std::sort(kept.begin(), kept.end());
    return kept;
}

bool isListOfObjects(const Json* list) {
    return list && list->is_array() &&
           std::all_of(list->begin(), list->end(), [](const Json& e) { return e.is_object(); });
}

// Other tools write to the records folder, and a record can name any path,
// so a name is trusted only if the runner could have given it, and a move
// only if the runner could have made it.
constexpr auto kClockSkew = std::chrono::minutes(10);

// The runner's stamp, maybe with a computer's id and a number, for a
// minute that has come.
bool isOwnRecordName(const std::string& name, std::chrono::system_clock::time_point now) {
    static const std::regex stamp(R"(files-tidy-(\d{4})-(\d{2})-(\d{2})-(\d{2})(\d{2})(-[0-9a-f]{8})?(_\d{3})?\.json)");
    std::smatch m;
    if (!std::regex_match(name, m, stamp)) return false;
    std::tm tm{};
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_isdst = -1;
    if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59) return false;
    const std::time_t at = std::mktime(&tm);
    return at != -1 && std::chrono::system_clock::from_time_t(at) <= now + kClockSkew;
}

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    auto out = fs::weakly_canonical(path, ec);
    return ec ? fs::path() : out;
}

// Where the scopes' moves can start and end, with links resolved.
class MoveBounds {
public:
    explicit MoveBounds(const std::vector<OrgScope>& scopes) {
        for (const auto& scope : scopes) {
            Scope& s = scopes_.emplace_back(Scope{resolved(scope.src), {}, {}});
            const fs::path dest = resolved(scope.dest);
            for (const auto& kind : orgKindFolders(scope.workspace)) {
                s.kinds.push_back(resolved(scope.dest / kind));
                if (!dest.empty()) s.folders.push_back(dest / kind);
            }
        }
    }

    // From a scope's top level into one of its kind folders.
    bool allows(const std::string& from, const std::string& dest) const {
        const fs::path f(from), d(dest);
        if (!f.is_absolute() || !d.is_absolute() || !plainName(f) || !plainName(d)) return false;
        const fs::path top = resolved(f.parent_path()), kind = resolved(d.parent_path());
        if (top.empty() || kind.empty()) return false;
        return std::any_of(scopes_.begin(), scopes_.end(), [&](const Scope& s) {
            return s.top == top && std::find(s.kinds.begin(), s.kinds.end(), kind) != s.kinds.end();
        });
    }

    // The folder, links in its parent resolved, if it is one of the scopes'
    // kind folders itself: neither a link nor where a kind folder's link leads.
    std::optional<fs::path> kindFolder(const std::string& text) const {
        const fs::path folder(text);
        if (!folder.is_absolute() || !plainName(folder)) return std::nullopt;
        std::error_code ec;
        if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return std::nullopt;
        const fs::path parent = resolved(folder.parent_path());
        if (parent.empty()) return std::nullopt;
        const fs::path kind = parent / folder.filename();
        for (const auto& s : scopes_)
            if (std::find(s.folders.begin(), s.folders.end(), kind) != s.folders.end()) return kind;
        return std::nullopt;
    }

private:
    struct Scope {
        fs::path top;
        std::vector<fs::path> kinds;
        std::vector<fs::path> folders;  // the kind folders themselves, never where a link leads
    };
    static bool plainName(const fs::path& p) {
        const auto name = p.filename();
        return !name.empty() && name != "." && name != "..";
    }
    std::vector<Scope> scopes_;
};

struct Restored {
    int restored = 0;
    std::vector<std::string> refused;  // report lines for the moves not trusted
};

// Puts back the entries whose file still sits at "dest" while "from" is free.
void restore(const Json& entries, const MoveBounds& bounds, const OrgMover& move, Restored& out) {
    for (const auto& entry : entries) {
        const auto from = textMember(entry, "from"), dest = textMember(entry, "dest");
        if (!from || !dest) continue;
        if (!bounds.allows(*from, *dest)) {
            g_debug("undo skips %s -> %s: not a move the tidy makes", dest->c_str(), from->c_str());
            out.refused.push_back("- " + compact(*dest) + " \u2192 " + compact(*from) + ": not a move the tidy makes");
            continue;
        }
        if (occupied(*dest) && !occupied(*from) && !move(*dest, *from)) ++out.restored;
    }
}

// The kind folders the run made go once undo has emptied them. rmdir
// refuses a folder that holds anything, and one that is a link, at the
// moment of removal, whatever happened since the check.
void removeCreatedFolders(const Json& record, const MoveBounds& bounds) {
    const Json* created = member(record, kCreatedFolders);
    if (!created || !created->is_array()) return;
    for (const auto& entry : *created) {
        if (!entry.is_string()) continue;
        const auto folder = bounds.kindFolder(entry.get_ref<const std::string&>());
        if (!folder) {
            g_debug("undo keeps %s: not a kind folder of the tidy", compact(entry).c_str());
            continue;
        }
        UniqueFd parent(::open(folder->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.ok() && ::unlinkat(parent.get(), folder->filename().c_str(), AT_REMOVEDIR) != 0)
            g_debug("undo keeps %s: %s", folder->c_str(), g_strerror(errno));
    }
}

// Another computer sharing the workspace keeps its records in the same
// folder; its runs are its own to undo. Records from before records named
// their computer count as this one's.
bool fromAnotherComputer(const Json& record, const std::string& machine) {
    const auto from = textMember(record, "machine");
    return !machine.empty() && from && *from != machine;
}

// This computer's newest record not yet undone, or none.
std::optional<std::pair<fs::path, Json>> newestOpen(const fs::path& organizer, const std::string& machine,
                                                    std::chrono::system_clock::time_point now) {
    const auto names = recordNames(organizer);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!isOwnRecordName(*name, now)) {
            g_debug("undo passes over %s: not a name the tidy gives", name->c_str());
            continue;
        }
        const fs::path path = organizer / *name;
        auto bytes = readFile(path, {.followLinks = false});
        auto record = bytes ? readJson(*bytes) : std::nullopt;
        if (!record || !record->is_object()) continue;
        const Json* undone = member(*record, "undone");
        if (undone && undone->is_boolean() && undone->get<bool>()) continue;
        if (!isListOfObjects(member(*record, "moved")) || fromAnotherComputer(*record, machine)) continue;
        return std::pair{path, std::move(*record)};
    }
    return std::nullopt;
}

// The moves undo would not make are added to the run's report.
void reportRefused(fs::path report, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    report.replace_extension(".md");
    auto text = readFile(report, {.followLinks = false});
    if (!text) return;
    *text += "\n## Not put back\n\n";
    for (const auto& line : lines) *text += line + "\n";
    writeFileAtomically(report, *text);
}

Json undoAnswer(const TidyRequest& request, const Clock& clock, const OrgMover& move) {
    Restored done;
    if (auto open = request.organizer ? newestOpen(*request.organizer, request.machine, clock.now()) : std::nullopt) {
        auto& [path, record] = *open;
        const MoveBounds bounds(request.scopes);
        restore(record["moved"], bounds, move, done);
        // A run that was cut short lists what it was about to move.
        if (const Json* pending = member(record, "pending"); isListOfObjects(pending))
            restore(*pending, bounds, move, done);
        removeCreatedFolders(record, bounds);
        record["undone"] = true;
        if (auto bytes = writeJsonDocument(record, 2)) writeFileAtomically(path, *bytes);
        reportRefused(path, done.refused);
    }
    return {{"kind", "undo"}, {"restored", done.restored}, {"failed", done.refused.size()}};
}

}  // namespace

std::string orgStamp(std::chrono::system_clock::time_point now) { return localTime(now, "%Y-%m-%d-%H%M"); }

Json orgAnswer(const TidyRequest& request, const Clock& clock, const OrgMover& move) {
    // One request at a time: a second run then plans after the first has
    // moved, instead of racing it for the same files and record names.
    // The workspace's files are read before the lock is taken: one on a
    // stalled mount then holds up only its own request.
    const bool plans = request.op == "plan" || request.op == "run";
    const std::string refText = plans ? orgRefText(request.workspace) : "";
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    FolderListings listings;
    if (request.op == "run" || request.op == "undo") {
        for (const auto& scope : request.scopes) {
            orgRemovePartialCopies(scope.src, listings);
            for (const auto& kind : orgKindFolders(scope.workspace))
                orgRemovePartialCopies(scope.dest / kind, listings);
        }
    }
    if (request.op == "plan") return planAnswer(request, refText, clock);
    if (request.op == "run")
        return orgCarryOut(orgPlan(request.scopes, refText, clock.now(), listings), request.organizer, clock, move,
                           request.machine);
    if (request.op == "undo") return undoAnswer(request, clock, move);
    return Json::object();
}

}  // namespace ostrel
