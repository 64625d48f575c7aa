#include "workspace/hq_digest.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/local_time.h"

namespace ostrel {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kRecordOpening = R"({"id":")"sv;
constexpr size_t kTodoMax = 14;
constexpr std::chrono::hours kDueGrace{72};

bool isBlank(std::string_view at) {
    const auto first = static_cast<unsigned char>(at.front());
    if (first == ' ' || first == '\t') return true;
    if (first < 0x80) return false;
    const gunichar c = g_utf8_get_char_validated(at.data(), gssize(at.size()));
    return c < 0x110000 && g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR;
}

// A member that is a string; any other type counts as absent.
std::string text(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagged(const Json& record) {
    auto it = record.find("focus");
    if (it == record.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return it->is_number() && it->get<double>() == 1.0;
}

int priorityRank(const std::string& priority) {
    if (priority == "critical") return 0;
    if (priority == "high") return 1;
    return 2;
}

struct Candidate {
    int rank;
    std::string due;
    Json task;
};

// Higher priority first; within a rank dated before undated, earlier dates first.
bool ranksBefore(const Candidate& a, const Candidate& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.due.empty() || b.due.empty()) return !a.due.empty() && b.due.empty();
    return a.due < b.due;
}

class DigestBuilder {
public:
    void read(std::string_view line) {
        line = trimBlanks(line);
        if (!line.starts_with(kRecordOpening)) return;
        while (line.ends_with(',')) line.remove_suffix(1);
        auto record = readJson(line);
        if (!record || !record->is_object()) return;
        const auto id = record->find("id");
        if (id == record->end() || !id->is_string()) return;
        const auto& name = id->get_ref<const std::string&>();
        if (name.starts_with("proj-")) {
            auto display = record->find("name");
            projects_[name] = display != record->end() && display->is_string() ? display->get<std::string>() : name;
        } else if (name.starts_with("t")) {
            readTask(*record);
        }
    }

    Json finish(std::chrono::system_clock::time_point now) {
        Json todo = Json::array();
        for (auto& c : ranked(localTime(now - kDueGrace, "%Y-%m-%d"))) todo.push_back(std::move(c.task));
        Json focus = Json::array();
        for (auto& task : focus_) {
            auto project = projects_.find(task["project"].get_ref<const std::string&>());
            task["projectName"] = project != projects_.end() ? project->second : std::string();
            focus.push_back(std::move(task));
        }
        const double asOf = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
        return {{"asOf", asOf}, {"focus", std::move(focus)}, {"todo", std::move(todo)}};
    }

private:
    void readTask(const Json& record) {
        auto title = record.find("title");
        if (title == record.end() || !title->is_string()) return;
        const std::string column = text(record, "column");
        if (column == "done" || column == "parked") return;
        std::string priority = text(record, "priority");
        std::string due = text(record, "due");
        Json task = {{"id", record["id"]}, {"title", *title}, {"project", text(record, "project")},
                     {"priority", priority}, {"due", due}};
        if (auto label = record.find("short"); label != record.end() && label->is_string()) task["short"] = *label;

        if (flagged(record)) {
            focus_.push_back(std::move(task));
        } else if (column == "doing" || priority == "critical" || priority == "high") {
            candidates_.push_back({priorityRank(priority), std::move(due), std::move(task)});
        }
    }

    std::vector<Candidate> ranked(const std::string& cutoff) {
        std::erase_if(candidates_, [&](const Candidate& c) { return !c.due.empty() && c.due < cutoff; });
        std::stable_sort(candidates_.begin(), candidates_.end(), ranksBefore);
        if (candidates_.size() > kTodoMax) candidates_.resize(kTodoMax);
        return std::move(candidates_);
    }

    std::unordered_map<std::string, std::string> projects_;
    std::vector<Json> focus_;
    std::vector<Candidate> candidates_;
};

}  // namespace

std::string_view trimBlanks(std::string_view line) {
    while (!line.empty() && isBlank(line)) line.remove_prefix(size_t(g_utf8_skip[static_cast<unsigned char>(line[0])]));
    while (!line.empty()) {
        size_t start = line.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
        if (!isBlank(line.substr(start))) break;
        line.remove_suffix(line.size() - start);
    }
    return line;
}

Json hqDigest(std::string_view dashboard, std::chrono::system_clock::time_point now) {
    DigestBuilder digest;
    while (!dashboard.empty()) {
        const size_t end = dashboard.find('\n');
        digest.read(dashboard.substr(0, end));
        if (end == std::string_view::npos) break;
        dashboard.remove_prefix(end + 1);
    }
    return digest.finish(now);
}

}  // namespace ostrel
