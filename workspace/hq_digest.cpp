#include "workspace/hq_digest.h"

#include <glib.h>
#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/local_time.h"

namespace ostrel {
namespace {

using namespace std::string_view_literals;
using Text = std::optional<std::string_view>;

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

// One member's value as the digest sees it: a string, or a flag.
struct Member {
    Text text;
    bool truthy = false;  // true, or the number 1
};

// The members of a record that the digest reads. A member of another type
// counts as absent; of two members with one name the later counts. Texts
// view the reader's buffer and last until its next read.
struct Record {
    Text id, name, title, column, priority, project, due, label;
    bool focus = false;

    void set(std::string_view key, const Member& m) {
        if (key == "focus") focus = m.truthy;
        else if (Text* slot = find(key)) *slot = m.text;
    }

private:
    Text* find(std::string_view key) {
        if (key == "id") return &id;
        if (key == "name") return &name;
        if (key == "title") return &title;
        if (key == "column") return &column;
        if (key == "priority") return &priority;
        if (key == "project") return &project;
        if (key == "due") return &due;
        if (key == "short") return &label;
        return nullptr;
    }
};

Member memberOf(simdjson::dom::element v) {
    if (v.is_string()) return {v.get_string().value_unsafe()};
    if (v.is_bool()) return {std::nullopt, v.get_bool().value_unsafe()};
    return {std::nullopt, v.is_number() && v.get_double().value_unsafe() == 1.0};
}

Member memberOf(const Json& v) {
    if (v.is_string()) return {v.get_ref<const std::string&>()};
    if (v.is_boolean()) return {std::nullopt, v.get<bool>()};
    return {std::nullopt, v.is_number() && v.get<double>() == 1.0};
}

// Reads record texts as strict JSON objects. The fast parser takes nearly
// every record; the few it refuses (numbers beyond 64 bits) get the general one.
class RecordReader {
public:
    std::optional<Record> read(std::string_view text) {
        simdjson::dom::element doc;
        if (!parser_.parse(text.data(), text.size()).get(doc)) return fromFast(doc);
        slow_ = readJson(text);
        if (!slow_ || !slow_->is_object()) return std::nullopt;
        Record r;
        for (const auto& [key, value] : slow_->items()) r.set(key, memberOf(value));
        return r;
    }

private:
    static std::optional<Record> fromFast(simdjson::dom::element doc) {
        simdjson::dom::object object;
        if (doc.get_object().get(object)) return std::nullopt;
        Record r;
        for (auto [key, value] : object) r.set(key, memberOf(value));
        return r;
    }

    simdjson::dom::parser parser_;
    std::optional<Json> slow_;
};

int priorityRank(std::string_view priority) {
    if (priority == "critical") return 0;
    if (priority == "high") return 1;
    return 2;
}

// A task line kept for the lists; its digest task is made only if it is shown.
struct Listed {
    int rank;
    std::string due;
    std::string_view line;
};

// Higher priority first; within a rank dated before undated, earlier dates first.
bool ranksBefore(const Listed& a, const Listed& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.due.empty() || b.due.empty()) return !a.due.empty() && b.due.empty();
    return a.due < b.due;
}

Json digestTask(const Record& r) {
    auto text = [](const Text& t) { return std::string(t.value_or("")); };
    Json task = {{"id", text(r.id)}, {"title", text(r.title)}, {"project", text(r.project)},
                 {"priority", text(r.priority)}, {"due", text(r.due)}};
    if (r.label) task["short"] = text(r.label);
    return task;
}

class DigestBuilder {
public:
    void read(std::string_view line) {
        line = trimBlanks(line);
        if (!line.starts_with(kRecordOpening)) return;
        while (line.ends_with(',')) line.remove_suffix(1);
        auto record = reader_.read(line);
        if (!record || !record->id) return;
        if (record->id->starts_with("proj-")) {
            projects_[std::string(*record->id)] = std::string(record->name.value_or(*record->id));
        } else if (record->id->starts_with("t")) {
            readTask(*record, line);
        }
    }

    Json finish(std::chrono::system_clock::time_point now) {
        Json todo = Json::array();
        for (const auto& listed : ranked(localTime(now - kDueGrace, "%Y-%m-%d"))) {
            todo.push_back(digestTask(*reader_.read(listed.line)));
        }
        Json focus = Json::array();
        for (auto line : focus_) {
            const Record r = *reader_.read(line);
            Json task = digestTask(r);
            auto project = projects_.find(std::string(r.project.value_or("")));
            task["projectName"] = project != projects_.end() ? project->second : std::string();
            focus.push_back(std::move(task));
        }
        const double asOf = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
        return {{"asOf", asOf}, {"focus", std::move(focus)}, {"todo", std::move(todo)}};
    }

private:
    void readTask(const Record& r, std::string_view line) {
        if (!r.title) return;
        const auto column = r.column.value_or("");
        if (column == "done" || column == "parked") return;
        const auto priority = r.priority.value_or("");
        if (r.focus) {
            focus_.push_back(line);
        } else if (column == "doing" || priority == "critical" || priority == "high") {
            candidates_.push_back({priorityRank(priority), std::string(r.due.value_or("")), line});
        }
    }

    std::vector<Listed> ranked(const std::string& cutoff) {
        std::erase_if(candidates_, [&](const Listed& c) { return !c.due.empty() && c.due < cutoff; });
        std::stable_sort(candidates_.begin(), candidates_.end(), ranksBefore);
        if (candidates_.size() > kTodoMax) candidates_.resize(kTodoMax);
        return std::move(candidates_);
    }

    RecordReader reader_;
    std::unordered_map<std::string, std::string> projects_;
    std::vector<std::string_view> focus_;
    std::vector<Listed> candidates_;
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
    if (!simdjson::validate_utf8(dashboard.data(), dashboard.size())) dashboard = {};
    while (!dashboard.empty()) {
        const size_t end = dashboard.find('\n');
        digest.read(dashboard.substr(0, end));
        if (end == std::string_view::npos) break;
        dashboard.remove_prefix(end + 1);
    }
    return digest.finish(now);
}

}  // namespace ostrel
