#include "workspace/hq_digest.h"

#include <glib.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
constexpr size_t kSliceLines = 512;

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

// Whether a member name of the literal's length is the literal: a compare of
// known length the compiler does in registers, for every member of every record.
template <size_t N>
bool named(std::string_view key, const char (&name)[N]) {
    return std::memcmp(key.data(), name, N - 1) == 0;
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
                if (named(key, "id")) id = textOf(v);
                break;
            case 3:
                if (named(key, "due")) due = textOf(v);
                break;
            case 4:
                if (named(key, "name")) name = textOf(v);
                break;
            case 5:
                if (named(key, "title")) title = textOf(v);
                else if (named(key, "focus")) focus = flagOf(v);
                else if (named(key, "short")) label = textOf(v);
                break;
            case 6:
                if (named(key, "column")) column = textOf(v);
                break;
            case 7:
                if (named(key, "project")) project = textOf(v);
                break;
            case 8:
                if (named(key, "priority")) priority = textOf(v);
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

    static std::optional<Record> fromFast(simdjson::dom::element doc) {
        simdjson::dom::object object;
        if (doc.get_object().get(object)) return std::nullopt;
        Record r;
        // The key length the parser noted beside the key: no read of the string buffer for it.
        for (auto it = object.begin(); it != object.end(); ++it) r.set({it.key_c_str(), it.key_length()}, it.value());
        return r;
    }

private:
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

// Whether the text may hold a string starting "id", "fo" or "cr" (and, as
// asked, "hi" or "do"), or any backslash: a superset of the literals a line
// needs to count, so it rules out only lines that lack them. It runs over
// every record line, where a search per literal costs more than the parse
// it saves: sixteen bytes at a time in the compiler's generic vectors (SSE2,
// NEON or plain words, whatever the target has), the last block overlapping
// the one before, so no byte-wise tail and no reliance on auto-vectorising.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

template <bool High, bool Doing>
Bytes16 marksAt(const unsigned char* p) {
    Bytes16 c, a, b;
    std::memcpy(&c, p, sizeof c);
    std::memcpy(&a, p + 1, sizeof a);
    std::memcpy(&b, p + 2, sizeof b);
    auto named = Bytes16(((a == 'i') & (b == 'd')) | ((a == 'f') & (b == 'o')) | ((a == 'c') & (b == 'r')));
    if constexpr (High) named |= Bytes16((a == 'h') & (b == 'i'));
    if constexpr (Doing) named |= Bytes16((a == 'd') & (b == 'o'));
    return Bytes16(c == '\\') | (Bytes16(c == '"') & named);
}

template <bool High, bool Doing>
bool mayHoldMark(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    constexpr size_t kBlock = sizeof(Bytes16) + 2;  // a block reads two bytes past its sixteen
    if (n < kBlock) {
        // Too short for a block: the record is small, so parse it.
        return true;
    }
    Bytes16 any{};
    for (size_t i = 0; i + kBlock <= n; i += sizeof(Bytes16)) any |= marksAt<High, Doing>(p + i);
    any |= marksAt<High, Doing>(p + n - kBlock);
    uint64_t words[2];
    std::memcpy(words, &any, sizeof words);
    return (words[0] | words[1]) != 0 || p[n - 2] == '\\' || p[n - 1] == '\\';  // bytes that start no block
}

class DigestBuilder {
public:
    explicit DigestBuilder(std::chrono::system_clock::time_point now)
        : now_(now), cutoff_(localTime(now - kDueGrace, "%Y-%m-%d")) {}

    // A record line read on its own.
    void read(std::string_view line) { take(reader_.read(line), line); }

    // A record line as `record` gives it; its texts are needed only during the call.
    void take(const std::optional<Record>& record, std::string_view line) {
        if (!record || !record->id) return;
        if (record->id->starts_with("proj-")) {
            projects_[std::string(*record->id)] = std::string(record->name.value_or(*record->id));
        } else if (record->id->starts_with("t")) {
            readTask(*record, line);
        }
    }

    // Whether the record line could change a list or the projects, judged
    // from its bytes alone; lines it rules out are never parsed. Without a
    // backslash every string is spelled as written, so a line names a
    // project only by its leading id or a later "id", is a focus task only
    // with a "focus" member, and a candidate only with the "critical",
    // "high" or "doing" its rank needs. A full list admits no rank below its
    // last one's, and that rank only ever improves.
    bool mayChange(std::string_view line) const {
        const std::string_view rest = line.substr(kRecordOpening.size());
        if (rest.starts_with("proj-")) return true;
        const int last = todo_.size() == kTodoMax ? todo_.back().rank : 2;
        if (last == 0) return mayHoldMark<false, false>(rest);
        if (last == 1) return mayHoldMark<true, false>(rest);
        return mayHoldMark<true, true>(rest);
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
            offer(priorityRank(priority), r.due.value_or(""), line);
        }
    }

    // Keeps the best candidates in rank order as they come, each after those
    // it does not rank before: the file's order among equals. Most candidates
    // of a large board rank below a full list, so that is asked first.
    void offer(int rank, std::string_view due, std::string_view line) {
        if (!due.empty() && due < cutoff_) return;
        Listed candidate{rank, std::string(due), line};
        if (todo_.size() == kTodoMax && !ranksBefore(candidate, todo_.back())) return;
        todo_.insert(std::upper_bound(todo_.begin(), todo_.end(), candidate, ranksBefore), std::move(candidate));
        if (todo_.size() > kTodoMax) todo_.pop_back();
    }

    std::chrono::system_clock::time_point now_;
    std::string cutoff_;  // the oldest due date still listed
    RecordReader reader_;
    std::unordered_map<std::string, std::string> projects_;
    std::vector<std::string_view> focus_;
    std::vector<Listed> todo_;
};

// A record line: trimmed, its trailing commas dropped; none for any other line.
std::optional<std::string_view> recordLine(std::string_view line) {
    // Most lines of a board are markup: the first byte tells without trimming.
    const auto first = static_cast<unsigned char>(line.empty() ? 0 : line.front());
    if (first < 0x80 && first != '{' && first != ' ' && first != '\t') return std::nullopt;
    line = trimBlanks(line);
    if (!line.starts_with(kRecordOpening)) return std::nullopt;
    while (line.ends_with(',')) line.remove_suffix(1);
    return line;
}

bool onlyJsonSpace(std::string_view text) { return text.find_first_not_of(" \t\r") == std::string_view::npos; }

// Parses the record lines as one stream of documents, one per line: a single
// pass of the fast parser over all of them costs far less than one call per
// line. A line counts only when a document starts at its start and ends in
// it with nothing but white space after it: the stream sees the same bytes
// from the same state as a parse of the line alone (a string never spans a
// line break, which the parser refuses), so it reads the same record. Any
// other line (one a document starts inside, or swallows, or where the stream
// stops on an error) is read on its own, so malformed lines cost only time.
class RecordStream {
public:
    RecordStream() {
#ifdef SIMDJSON_THREADS_ENABLED
        // A thread of its own would cost more than the batches it overlaps.
        parser_.threaded = false;
#endif
    }

    // Reads the lines in order; `lines` must outlast the call.
    void readInto(const std::vector<std::string_view>& lines, DigestBuilder& digest) {
        lines_ = &lines;
        next_ = 0;
        starts_.clear();
        text_.clear();
        size_t size = 0;
        for (auto line : lines) size += line.size() + 1;
        text_.reserve(size + simdjson::SIMDJSON_PADDING);
        for (auto line : lines) {
            starts_.push_back(text_.size());
            text_.append(line).push_back('\n');
        }
        while (next_ < lines.size()) {
            if (readOn(digest) || next_ == lines.size()) continue;
            // Whatever stopped the stream lies within one batch ahead.
            const size_t past = starts_[next_] + kBatchBytes;
            while (next_ < lines.size() && starts_[next_] < past) digest.read(lines[next_++]);
        }
    }

private:
    // Streams from the next line until the text ends (true) or a document fails.
    bool readOn(DigestBuilder& digest) {
        const auto& lines = *lines_;
        const size_t base = starts_[next_];
        simdjson::dom::document_stream docs;
        if (parser_.parse_many(text_.data() + base, text_.size() - base, kBatchBytes).get(docs)) return false;
        for (auto it = docs.begin(); it != docs.end(); ++it) {
            simdjson::dom::element doc;
            if ((*it).get(doc)) return false;
            const size_t start = base + it.current_index();
            while (next_ < lines.size() && starts_[next_] < start) digest.read(lines[next_++]);
            if (next_ == lines.size() || starts_[next_] != start) continue;
            const std::string_view line = lines[next_++];
            const std::string_view source = it.source();
            if (source.size() <= line.size() && onlyJsonSpace(line.substr(source.size()))) {
                digest.take(RecordReader::fromFast(doc), line);
            } else {
                digest.read(line);
            }
        }
        // A document cut short at the end is not an error to the stream.
        while (next_ < lines.size()) digest.read(lines[next_++]);
        return true;
    }

    // Large enough that a batch holds hundreds of records, small enough that
    // the parser's buffers for it stay in the cache (and in the heap: at
    // 512 KiB a batch the digest measured three times slower).
    static constexpr size_t kBatchBytes = size_t(1) << 17;

    const std::vector<std::string_view>* lines_ = nullptr;
    std::vector<size_t> starts_;
    std::string text_;
    simdjson::dom::parser parser_;
    size_t next_ = 0;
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
    std::vector<std::string_view> records;
    if (!simdjson::validate_utf8(dashboard.data(), dashboard.size())) dashboard = {};
    while (!dashboard.empty()) {
        const size_t end = dashboard.find('\n');
        if (auto line = recordLine(dashboard.substr(0, end))) records.push_back(*line);
        if (end == std::string_view::npos) break;
        dashboard.remove_prefix(end + 1);
    }
    // The lists fill early on a large board, and a full list rules out more
    // lines: each slice is judged by the lists as the slices before it left them.
    DigestBuilder digest(now);
    RecordStream stream;
    std::vector<std::string_view> changing;
    for (size_t at = 0; at < records.size(); at += kSliceLines) {
        changing.clear();
        for (size_t i = at; i < std::min(records.size(), at + kSliceLines); ++i) {
            if (digest.mayChange(records[i])) changing.push_back(records[i]);
        }
        stream.readInto(changing, digest);
    }
    return digest.finish();
}

}  // namespace ostrel
