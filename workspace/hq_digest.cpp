#include "workspace/hq_digest.h"

#include <glib.h>
#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/local_time.h"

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

// A member's value as the digest sees it: a string, or a flag that is true
// or the number 1. Anything else counts as absent.
Text textOf(simdjson::dom::element v) { return v.is_string() ? Text(v.get_string().value_unsafe()) : std::nullopt; }
Text textOf(const Json& v) { return v.is_string() ? Text(v.get_ref<const std::string&>()) : std::nullopt; }

bool flagOf(simdjson::dom::element v) {
    if (v.is_bool()) return v.get_bool().value_unsafe();
    return v.is_number() && v.get_double().value_unsafe() == 1.0;
}
bool flagOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    return v.is_number() && v.get<double>() == 1.0;
}

// The members of a record that the digest reads; of two members with one
// name the later counts. Texts view the reader's buffer and last until its
// next read.
struct Record {
    Text id, name, title, column, priority, project, due, label;
    bool focus = false;

    // Called for every member of every record, so it looks at each name once
    // and at the value only of a member it keeps.
    template <class Value>
    void set(std::string_view key, const Value& v) {
        switch (key.size()) {
            case 2:
                if (key == "id") id = textOf(v);
                break;
            case 3:
                if (key == "due") due = textOf(v);
                break;
            case 4:
                if (key == "name") name = textOf(v);
                break;
            case 5:
                if (key == "title") title = textOf(v);
                else if (key == "focus") focus = flagOf(v);
                else if (key == "short") label = textOf(v);
                break;
            case 6:
                if (key == "column") column = textOf(v);
                break;
            case 7:
                if (key == "project") project = textOf(v);
                break;
            case 8:
                if (key == "priority") priority = textOf(v);
                break;
        }
    }
};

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
        for (const auto& [key, value] : slow_->items()) r.set(key, value);
        return r;
    }

private:
    static std::optional<Record> fromFast(simdjson::dom::element doc) {
        simdjson::dom::object object;
        if (doc.get_object().get(object)) return std::nullopt;
        Record r;
        for (auto [key, value] : object) r.set(key, value);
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
    Json task = {{"id", text(r.id)},
                 {"title", text(r.title)},
                 {"project", text(r.project)},
                 {"priority", text(r.priority)},
                 {"due", text(r.due)}};
    if (r.label) task["short"] = text(r.label);
    return task;
}

class DigestBuilder {
public:
    explicit DigestBuilder(std::chrono::system_clock::time_point now)
        : now_(now), cutoff_(localTime(now - kDueGrace, "%Y-%m-%d")) {}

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

    Json finish() {
        Json todo = Json::array();
        for (const auto& listed : todo_) {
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
        const double asOf = std::chrono::duration<double, std::milli>(now_.time_since_epoch()).count();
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
            offer({priorityRank(priority), std::string(r.due.value_or("")), line});
        }
    }

    // Keeps the best candidates in rank order as they come, each after those
    // it does not rank before: the file's order among equals.
    void offer(Listed candidate) {
        if (!candidate.due.empty() && candidate.due < cutoff_) return;
        auto at = std::upper_bound(todo_.begin(), todo_.end(), candidate, ranksBefore);
        if (at == todo_.end() && todo_.size() == kTodoMax) return;
        todo_.insert(at, std::move(candidate));
        if (todo_.size() > kTodoMax) todo_.pop_back();
    }

    std::chrono::system_clock::time_point now_;
    std::string cutoff_;  // the oldest due date still listed
    RecordReader reader_;
    std::unordered_map<std::string, std::string> projects_;
    std::vector<std::string_view> focus_;
    std::vector<Listed> todo_;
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
    DigestBuilder digest(now);
    if (!simdjson::validate_utf8(dashboard.data(), dashboard.size())) dashboard = {};
    while (!dashboard.empty()) {
        const size_t end = dashboard.find('\n');
        digest.read(dashboard.substr(0, end));
        if (end == std::string_view::npos) break;
        dashboard.remove_prefix(end + 1);
    }
    return digest.finish();
}

}  // namespace ostrel
