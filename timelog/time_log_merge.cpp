#include "timelog/time_log_merge.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel {
namespace {

constexpr double kMinBlockMs = 60000;
// 2^63: the first double above every signed 64-bit integer.
constexpr double kInt64End = 9223372036854775808.0;

// The start in whole milliseconds, truncated toward zero; none when it is no
// finite number that fits a signed 64-bit integer.
std::optional<std::int64_t> wholeMs(const Json& start) {
    if (start.is_number_integer() && !start.is_number_unsigned()) return start.get<std::int64_t>();
    if (start.is_number_unsigned()) {
        const auto u = start.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(u);
    }
    const double s = start.get<double>();
    if (!std::isfinite(s) || s < -kInt64End || s >= kInt64End) return std::nullopt;
    return std::int64_t(std::trunc(s));
}

struct Block {
    std::string project;
    std::string id;
    SortedJson record;
};

std::optional<Block> blockOf(const Json& entry) {
    auto p = entry.find("p");
    auto s = entry.find("s");
    auto e = entry.find("e");
    if (p == entry.end() || !p->is_string() || p->get_ref<const std::string&>().empty()) return std::nullopt;
    if (s == entry.end() || e == entry.end() || !s->is_number() || !e->is_number()) return std::nullopt;
    auto start = wholeMs(*s);
    if (!start || !(e->get<double>() - s->get<double>() >= kMinBlockMs)) return std::nullopt;
    auto note = entry.find("note");
    Block block{p->get<std::string>(), "qx" + std::to_string(*start), {}};
    block.record = {{"id", block.id},
                    {"p", block.project},
                    {"s", SortedJson(*s)},
                    {"e", SortedJson(*e)},
                    {"note", note != entry.end() && note->is_string() ? note->get<std::string>() : std::string()},
                    {"src", "tavik"}};
    return block;
}

// The log as found, or a new one when there is no file; none when the file
// holds something that is not a log.
std::optional<SortedJson> logOf(std::optional<std::string_view> text) {
    if (!text) return SortedJson{{"v", 1}, {"sessions", SortedJson::array()}};
    auto log = readSortedJson(*text);
    if (!log || !log->is_object()) return std::nullopt;
    auto sessions = log->find("sessions");
    if (sessions == log->end()) {
        (*log)["sessions"] = SortedJson::array();
    } else if (!sessions->is_array()) {
        return std::nullopt;
    }
    return log;
}

bool runningElsewhere(const SortedJson& log, const std::string& project) {
    auto running = log.find("running");
    if (running == log.end() || !running->is_object()) return false;
    auto p = running->find("p");
    return p != running->end() && p->is_string() && p->get_ref<const std::string&>() == project;
}

bool recorded(const SortedJson& sessions, const std::string& id) {
    return std::any_of(sessions.begin(), sessions.end(), [&](const SortedJson& s) {
        if (!s.is_object()) return false;
        auto it = s.find("id");
        return it != s.end() && it->is_string() && it->get_ref<const std::string&>() == id;
    });
}

}  // namespace

std::optional<std::string> mergeTimeLog(std::optional<std::string_view> text, const Json& entry, double nowMs) {
    auto block = blockOf(entry);
    if (!block) return std::nullopt;
    auto log = logOf(text);
    if (!log || runningElsewhere(*log, block->project)) return std::nullopt;
    auto& sessions = (*log)["sessions"];
    if (recorded(sessions, block->id)) return std::nullopt;
    sessions.push_back(std::move(block->record));
    (*log)["updated"] = nowMs;
    return writeSortedJson(*log, 2);
}

Json timeConfig(const Json& log) {
    Json config = Json::object();
    if (auto projects = log.find("projects"); projects != log.end()) config["projects"] = *projects;
    if (auto running = log.find("running"); running != log.end() && !running->is_null()) config["running"] = *running;
    return config;
}

}  // namespace ostrel
