// The HQ digest of a 5 MB dashboard with 20 000 records against its floor,
// only reading the file and splitting it into lines (goal: within 3x), side by
// side in one run. A block's append to the time log has its own bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "base/files.h"
#include "base/json.h"
#include "workspace/hq_digest.h"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

constexpr int kRecords = 20'000;
constexpr size_t kDashboardBytes = 5'000'000;
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1772442000));

const char* pick(std::mt19937& rng, std::initializer_list<const char*> from) {
    return from.begin()[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

std::string dashboardRecord(std::mt19937& rng, int i) {
    if (i % 25 == 0) return Json{{"id", "proj-" + std::to_string(i)}, {"name", "Project " + std::to_string(i)}}.dump();
    Json task = {{"id", "t" + std::to_string(i)},
                 {"title", "Follow up on the quarterly figures with the team, item " + std::to_string(i)},
                 {"column", pick(rng, {"todo", "doing", "done", "parked", "review"})},
                 {"priority", pick(rng, {"critical", "high", "medium", "low"})},
                 {"project", "proj-" + std::to_string(i / 25 * 25)},
                 {"due", "2026-0" + std::to_string(1 + i % 6) + "-1" + std::to_string(i % 10)}};
    if (i % 7 == 0) task["short"] = "Q" + std::to_string(i % 4 + 1);
    if (i % 500 == 0) task["focus"] = true;
    return task.dump();
}

// Record lines as the board writes them, between lines of markup up to the size.
std::string makeDashboard() {
    std::mt19937 rng(7);
    std::string text =
        "<!doctype html>\n<html><head><title>Command center</title></head><body>\n<script>\nconst board = [\n";
    for (int i = 0; i < kRecords; ++i) {
        text += "  " + dashboardRecord(rng, i) + ",\n";
        if (i % 10 == 0) text += "<div class=\"card\"><span class=\"label\">Section</span></div>\n";
    }
    text += "];\n</script>\n";
    while (text.size() < kDashboardBytes)
        text += "<p class=\"note\">Notes on the board and the week ahead, kept by hand.</p>\n";
    return text + "</body></html>\n";
}

class Files {
public:
    Files() : folder_(fs::temp_directory_path() / ("ostrel-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        writeFileAtomically(dashboard(), makeDashboard());
    }
    ~Files() { fs::remove_all(folder_); }
    fs::path dashboard() const { return folder_ / "command-center.html"; }

private:
    fs::path folder_;
};

// Made before any benchmark runs, so none pays for it.
const Files& files() {
    static const Files f;
    return f;
}
const Files& kMadeFirst = files();

void BM_DashboardFloor(benchmark::State& state) {
    for (auto _ : state) {
        auto text = readFile(files().dashboard());
        std::string_view rest = *text;
        size_t lines = 0;
        for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            benchmark::DoNotOptimize(rest.substr(0, end));
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDashboardBytes));
}

// What Workspace::hqDigestJson does once the folder is known.
void BM_Digest(benchmark::State& state) {
    for (auto _ : state) {
        auto text = readFile(files().dashboard());
        auto json = writeJson(hqDigest(*text, kNow));
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDashboardBytes));
}

BENCHMARK(BM_DashboardFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Digest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
