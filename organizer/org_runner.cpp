#include "organizer/org_runner.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "organizer/dir_listing.h"
#include "organizer/org_plan.h"
#include "organizer/org_report.h"
#include "platform/files.h"
#include "platform/local_time.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordPrefix = "files-tidy-";
constexpr size_t kFirstBatch = 64;
constexpr size_t kLargestBatch = 1024;

std::optional<std::string> text(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

bool occupied(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

Json records(const std::vector<Json>& list) { return Json(list); }

// The record and report of one run share a name. Two runs in one minute
// get "_002", "_003"...: "_" sorts after ".", so the later one still comes
// last in plain text order, where undo looks for the newest.
std::optional<fs::path> freeStem(const fs::path& organizer, const std::string& stamp) {
    for (int n = 1; n <= 999; ++n) {
        std::string stem = kRecordPrefix + stamp;
        if (n > 1) stem += "_" + std::string(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
        if (!occupied(organizer / (stem + ".json")) && !occupied(organizer / (stem + ".md"))) return organizer / stem;
    }
    return std::nullopt;
}

double millis(std::chrono::system_clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

// The record is kept current while the run goes: before each batch of
// moves it lists what is done and, under "pending", what is about to be
// done, so that a run cut short by a crash or a power cut can still be
// undone in full. The last write has the plain record with no "pending".
class RunRecord {
public:
    RunRecord(std::optional<fs::path> stem, const Clock& clock) : stem_(std::move(stem)), clock_(clock) {}

    void write(const std::vector<Json>& moved, const std::vector<Json>& failed, const Json& left,
               const Json* pending = nullptr) const {
        if (!stem_) return;
        Json record{{"date", millis(clock_.now())}, {"moved", records(moved)}, {"failed", records(failed)},
                    {"left", left},                 {"undone", false}};
        if (pending) record["pending"] = *pending;
        if (auto bytes = writeJsonDocument(record, 2)) writeFileAtomically(json(), *bytes);
    }

    std::string reportPath() const { return stem_ ? stem_->string() + ".md" : ""; }

private:
    fs::path json() const { return stem_->string() + ".json"; }
    std::optional<fs::path> stem_;
    const Clock& clock_;
};

class Runner {
public:
    Runner(const OrgMover& move) : move_(move) {}

    void carry(const Json& record) {
        const auto from = text(record, "from"), dest = text(record, "dest");
        if (!from || !dest) return;
        if (auto error = makeFolder(fs::path(*dest).parent_path())) return fail(record, *error);
        if (auto error = move_(*from, *dest)) return fail(record, *error);
        moved.push_back(record);
    }

    std::vector<Json> moved, failed;

private:
    std::optional<std::string> makeFolder(const fs::path& folder) {
        if (made_.contains(folder.string())) return std::nullopt;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return ec.message();
        made_.insert(folder.string());
        return std::nullopt;
    }

    void fail(Json record, const std::string& error) {
        record["error"] = error;
        failed.push_back(std::move(record));
    }

    const OrgMover& move_;
    std::unordered_set<std::string> made_;
};

Json planAnswer(const TidyRequest& request, const Clock& clock) {
    auto plan = orgPlan(request.scopes, orgRefText(request.workspace), clock.now());
    return {{"kind", "plan"}, {"total", plan.moves.size()}, {"moves", records(plan.moves)}, {"left", orgLeftJson(plan.left)}};
}

Json runAnswer(const TidyRequest& request, const Clock& clock, const OrgMover& move) {
    const auto plan = orgPlan(request.scopes, orgRefText(request.workspace), clock.now());
    const Json left = orgLeftJson(plan.left);
    std::optional<fs::path> stem;
    if (request.organizer) {
        std::error_code ec;
        fs::create_directories(*request.organizer, ec);
        stem = freeStem(*request.organizer, orgStamp(clock.now()));
    }
    const RunRecord record(stem, clock);
    Runner runner(move);
    for (size_t at = 0, batch = kFirstBatch; at < plan.moves.size(); batch = std::min(batch * 2, kLargestBatch)) {
        const size_t end = std::min(plan.moves.size(), at + batch);
        const Json pending(std::vector<Json>(plan.moves.begin() + long(at), plan.moves.begin() + long(end)));
        record.write(runner.moved, runner.failed, left, &pending);
        for (; at < end; ++at) runner.carry(plan.moves[at]);
    }
    record.write(runner.moved, runner.failed, left);
    const std::string report = record.reportPath();
    if (!report.empty()) writeFileAtomically(report, orgReport(runner.moved, runner.failed, plan.left, clock.now()));
    return {{"kind", "run"},  {"moved", records(runner.moved)}, {"failed", records(runner.failed)},
            {"left", left},   {"report", report},               {"reportPath", report}};
}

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
    return list && list->is_array() && std::all_of(list->begin(), list->end(), [](const Json& e) { return e.is_object(); });
}

// Puts back the entries whose file still sits at "dest" while "from" is free.
int restore(const Json& entries, const OrgMover& move) {
    int restored = 0;
    for (const auto& entry : entries) {
        const auto from = text(entry, "from"), dest = text(entry, "dest");
        if (from && dest && occupied(*dest) && !occupied(*from) && !move(*dest, *from)) ++restored;
    }
    return restored;
}

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The newest record not yet undone, or none.
std::optional<std::pair<fs::path, Json>> newestOpen(const fs::path& organizer) {
    const auto names = recordNames(organizer);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const fs::path path = organizer / *name;
        auto bytes = readFile(path);
        auto record = bytes ? readJson(*bytes) : std::nullopt;
        if (!record || !record->is_object()) continue;
        const Json* undone = member(*record, "undone");
        if (undone && undone->is_boolean() && undone->get<bool>()) continue;
        if (!isListOfObjects(member(*record, "moved"))) continue;
        return std::pair{path, std::move(*record)};
    }
    return std::nullopt;
}

Json undoAnswer(const TidyRequest& request, const OrgMover& move) {
    int restored = 0;
    if (auto open = request.organizer ? newestOpen(*request.organizer) : std::nullopt) {
        auto& [path, record] = *open;
        restored += restore(record["moved"], move);
        // A run that was cut short lists what it was about to move.
        if (const Json* pending = member(record, "pending"); isListOfObjects(pending)) restored += restore(*pending, move);
        record["undone"] = true;
        if (auto bytes = writeJsonDocument(record, 2)) writeFileAtomically(path, *bytes);
    }
    return {{"kind", "undo"}, {"restored", restored}};
}

}  // namespace

std::string orgStamp(std::chrono::system_clock::time_point now) { return localTime(now, "%Y-%m-%d-%H%M"); }

Json orgAnswer(const TidyRequest& request, const Clock& clock, const OrgMover& move) {
    // One request at a time: a second run then plans after the first has
    // moved, instead of racing it for the same files and record names.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    if (request.op == "plan") return planAnswer(request, clock);
    if (request.op == "run") return runAnswer(request, clock, move);
    if (request.op == "undo") return undoAnswer(request, move);
    return Json::object();
}

}  // namespace ostrel
