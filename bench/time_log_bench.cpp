// A finished block's append to a time log of 100 000 sessions, side by side
// in one run (goal: the whole append within 30 ms):
//   Floor: read the file, insert the record before the closing of
//     "sessions" with no check at all, write it out durably and rename it;
//   WholeMerge: the same with the log parsed and written whole, as every
//     append did before;
//   Append: what a block's append does now, journal and lock included: the
//     streaming id check and the splice.
// The log is in the layout Ostrel writes; each append adds a new block.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/json.h"
#include "timelog/time_log.h"
#include "timelog/time_log_merge.h"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

constexpr int kSessions = 100'000;
constexpr double kFirst = 1.7e12;

std::string makeTimeLog() {
    SortedJson sessions = SortedJson::array();
    for (int i = 0; i < kSessions; ++i) {
        const double s = kFirst + i * 3.6e6;
        sessions.push_back({{"e", s + 1.5e6},
                            {"id", "qx" + std::to_string(int64_t(s))},
                            {"note", "Deep work on the draft"},
                            {"p", i % 3 ? "ostrel" : "hq"},
                            {"s", s},
                            {"src", i % 2 ? "tavik" : "cli"}});
    }
    SortedJson log = {{"projects", {{"hq", "HQ"}, {"ostrel", "Ostrel"}}},
                      {"running", nullptr},
                      {"sessions", sessions},
                      {"updated", kFirst},
                      {"v", 1}};
    return *writeSortedJson(log, 2);
}

// A workspace holding the log, made afresh for each benchmark.
class Workspace {
public:
    Workspace() : folder_(fs::temp_directory_path() / ("ostrel-log-bench-" + std::to_string(::getpid()))) {
        fs::remove_all(folder_);
        fs::create_directories(log().parent_path());
        writeFileAtomically(log(), text());
    }
    ~Workspace() { fs::remove_all(folder_); }
    const fs::path& folder() const { return folder_; }
    fs::path log() const { return folder_ / "00_ADMIN" / "time-tracking" / "corvant-hq-time-log.json"; }
    static const std::string& text() {
        static const std::string made = makeTimeLog();
        return made;
    }

private:
    fs::path folder_;
};

SortedJson blockAt(int n) {
    const double s = kFirst + (kSessions + n) * 3.6e6;
    return *sessionFor(Json{{"p", "ostrel"}, {"s", s}, {"e", s + 1.5e6}, {"note", "Review"}});
}

void report(benchmark::State& state, const Workspace& ws) {
    state.counters["log MB"] = double(fs::file_size(ws.log())) / 1e6;
}

void BM_AppendFloor(benchmark::State& state) {
    Workspace ws;
    int n = 0;
    for (auto _ : state) {
        auto text = *readFile(ws.log(), {.maxBytes = size_t(1) << 30});
        const size_t close = text.rfind("\n  ]");
        text.insert(close, ",\n    " + blockAt(n++).dump());
        if (replaceFileIfUnchanged(ws.log(), text, identityOf(ws.log())) != Replaced::done)
            state.SkipWithError("not written");
    }
    report(state, ws);
}

void BM_AppendWholeMerge(benchmark::State& state) {
    Workspace ws;
    int n = 0;
    for (auto _ : state) {
        std::optional<FileIdentity> seen;
        auto text = readFile(ws.log(), {.maxBytes = size_t(1) << 30}, &seen);
        auto folded = foldSessions(*text, {blockAt(n++)}, 1.9e12);
        if (!folded || !folded->text || replaceFileIfUnchanged(ws.log(), *folded->text, seen) != Replaced::done)
            state.SkipWithError("not written");
    }
    report(state, ws);
}

void BM_Append(benchmark::State& state) {
    Workspace ws;
    FoldRequest request{.folder = ws.folder(),
                        .folderExpected = true,
                        .machineId = "a1a1a1a1a1a1a1a1",
                        .spool = ws.folder() / "spool.jsonl",
                        .sessions = {},
                        .notes = {},
                        .whole = false,
                        .nowMs = 1.9e12};
    int n = 0;
    for (auto _ : state) {
        request.sessions = {blockAt(n++)};
        if (foldRecords(request).pending != 0) state.SkipWithError("not written");
    }
    report(state, ws);
}

BENCHMARK(BM_AppendFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendWholeMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
