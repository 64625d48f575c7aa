#include "organizer/org_runner.h"

#include <algorithm>
#include <deque>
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
constexpr size_t kFirstBatch = 256;
constexpr size_t kLargestBatch = 1024;

bool occupied(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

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

// The record is kept current while the run goes: before each batch of
// moves it lists what is done and, under "pending", what is about to be
// done, so that a run cut short by a crash or a power cut can still be
// undone in full. The last write has the plain record with no "pending".
// Each move is written out once and the record put together from those
// texts, so keeping it current costs little more than the disk writes.
class RunRecord {
public:
    RunRecord(std::optional<fs::path> stem, const Clock& clock, const Json& left)
        : stem_(std::move(stem)), clock_(clock), left_(left.dump()) {}

    void write(const std::vector<const std::string*>& moved, const std::vector<const std::string*>& failed,
               const std::vector<const std::string*>* pending = nullptr) const {
        if (!stem_) return;
        std::string text = "{\n  \"date\": " + Json(millis(clock_.now())).dump() +
                           ",\n  \"moved\": " + listText(moved) + ",\n  \"failed\": " + listText(failed) +
                           ",\n  \"left\": " + left_ + ",\n  \"undone\": false";
        if (pending) text += ",\n  \"pending\": " + listText(*pending);
        writeFileAtomically(stem_->string() + ".json", text + "\n}\n");
    }

    std::string reportPath() const { return stem_ ? stem_->string() + ".md" : ""; }

private:
    std::optional<fs::path> stem_;
    const Clock& clock_;
    std::string left_;
};

// Carries out the moves of a plan in order, each failure kept with its reason.
class Runner {
public:
    Runner(const std::vector<OrgMove>& moves, const OrgMover& move) : moves_(moves), move_(move) {
        texts_.reserve(moves.size());
        for (const auto& m : moves) texts_.push_back(m.text());
    }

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
    std::vector<const std::string*> failedTexts() const {
        std::vector<const std::string*> out;
        for (const auto& f : failedTexts_) out.push_back(&f);
        return out;
    }

    std::vector<Json> moved() const {
        std::vector<Json> out;
        out.reserve(moved_.size());
        for (size_t i : moved_) out.push_back(moves_[i].json());
        return out;
    }
    const std::vector<Json>& failed() const { return failed_; }

private:
    std::optional<std::string> makeFolder(const std::string& folder) {
        if (made_.contains(folder)) return std::nullopt;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return ec.message();
        made_.insert(folder);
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
    std::vector<std::string> texts_;
    std::vector<size_t> moved_;
    std::vector<const std::string*> movedTexts_;
    std::vector<Json> failed_;
    std::deque<std::string> failedTexts_;  // stays put while it grows
    std::unordered_set<std::string> made_;
};

// A JSON list that takes the values over instead of copying them.
Json listOf(std::vector<Json> values) {
    Json list = Json::array();
    *list.get_ptr<Json::array_t*>() = std::move(values);
    return list;
}

Json planAnswer(const TidyRequest& request, const Clock& clock) {
    auto plan = orgPlan(request.scopes, orgRefText(request.workspace), clock.now());
    std::vector<Json> moves;
    moves.reserve(plan.moves.size());
    for (const auto& m : plan.moves) moves.push_back(m.json());
    return {{"kind", "plan"},
            {"total", plan.moves.size()},
            {"moves", listOf(std::move(moves))},
            {"left", orgLeftJson(plan.left)}};
}

std::optional<fs::path> recordStem(const std::optional<fs::path>& organizer, const Clock& clock) {
    if (!organizer) return std::nullopt;
    std::error_code ec;
    fs::create_directories(*organizer, ec);
    return freeStem(*organizer, orgStamp(clock.now()));
}

}  // namespace

Json orgCarryOut(const OrgPlan& plan, const std::optional<fs::path>& organizer, const Clock& clock,
                 const OrgMover& move) {
    const Json left = orgLeftJson(plan.left);
    const RunRecord record(recordStem(organizer, clock), clock, left);
    Runner runner(plan.moves, move);
    for (size_t at = 0, batch = kFirstBatch; at < plan.moves.size(); batch = std::min(batch * 4, kLargestBatch)) {
        const size_t end = std::min(plan.moves.size(), at + batch);
        const auto pending = runner.texts(at, end);
        record.write(runner.movedTexts(), runner.failedTexts(), &pending);
        for (; at < end; ++at) runner.carry(at);
    }
    record.write(runner.movedTexts(), runner.failedTexts());
    std::vector<Json> moved = runner.moved();
    const std::string report = record.reportPath();
    if (!report.empty()) writeFileAtomically(report, orgReport(moved, runner.failed(), plan.left, clock.now()));
    return {{"kind", "run"},
            {"moved", listOf(std::move(moved))},
            {"failed", listOf(runner.failed())},
            {"left", left},
            {"report", report},
            {"reportPath", report}};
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

// Puts back the entries whose file still sits at "dest" while "from" is free.
int restore(const Json& entries, const OrgMover& move) {
    int restored = 0;
    for (const auto& entry : entries) {
        const auto from = textMember(entry, "from"), dest = textMember(entry, "dest");
        if (from && dest && occupied(*dest) && !occupied(*from) && !move(*dest, *from)) ++restored;
    }
    return restored;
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
        if (const Json* pending = member(record, "pending"); isListOfObjects(pending))
            restored += restore(*pending, move);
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
    if (request.op == "run")
        return orgCarryOut(orgPlan(request.scopes, orgRefText(request.workspace), clock.now()), request.organizer,
                           clock, move);
    if (request.op == "undo") return undoAnswer(request, move);
    return Json::object();
}

}  // namespace ostrel
