// The tidy against its floors, side by side: planning a Downloads folder of
// 100 000 files against listing it with attributes, running 3000 moves
// against renaming the same files in a bare loop, and a whole run on the
// big folder against listing it once and renaming what moves.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_clock.h"
#include "organizer/org_plan.h"
#include "organizer/org_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrel;

// Where the folders live: OSTREL_BENCH_DIR, else the temp folder.
const fs::path& root() {
    static const fs::path made = [] {
        const char* base = std::getenv("OSTREL_BENCH_DIR");
        std::string tmpl = (fs::path(base ? base : fs::temp_directory_path().c_str()) / "ostrel-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::atexit([] { fs::remove_all(root()); });
        return fs::path(tmpl);
    }();
    return made;
}

void touchOld(const fs::path& file) {
    std::ofstream(file) << "x";
    const struct timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old, 0);
}

// Mostly files a plan leaves alone, so every one of them is looked at and
// judged, with a few hundred that would move, well under the move limit.
const fs::path& bigDownloads() {
    static const fs::path folder = [] {
        const fs::path dir = root() / "big" / "Downloads";
        fs::create_directories(dir);
        const char* kinds[] = {"mp3", "zip", "wav", "part", "flac", "als", "gz", "mp3"};
        for (int i = 0; i < 100000; ++i) {
            char name[64];
            const bool moves = i % 40 == 0;
            std::snprintf(name, sizeof name, "Track %06d.%s", (i * 7919) % 100000, moves ? "pdf" : kinds[i % 8]);
            touchOld(dir / name);
        }
        return dir;
    }();
    return folder;
}

void BM_ListFloor(benchmark::State& state) {
    const fs::path& dir = bigDownloads();
    for (auto _ : state) {
        std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
        size_t n = 0;
        while (const dirent* e = ::readdir(d.get())) {
            struct stat st {};
            if (e->d_name[0] != '.' && ::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListFloor)->Unit(benchmark::kMillisecond);

void BM_Plan(benchmark::State& state) {
    const fs::path& dir = bigDownloads();
    const auto scopes = orgScopes({"downloads"}, {root() / "none", dir, root() / "none"}, std::nullopt);
    size_t moves = 0;
    for (auto _ : state) moves = orgPlan(scopes, "", std::chrono::system_clock::now()).moves.size();
    state.counters["moves"] = double(moves);
}
BENCHMARK(BM_Plan)->Unit(benchmark::kMillisecond);

constexpr int kMoves = 3000;

fs::path smallDownloads() {
    const fs::path dir = root() / "small" / "Downloads";
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        for (int i = 0; i < kMoves; ++i) touchOld(dir / ("Scan " + std::to_string(i) + ".pdf"));
    }
    return dir;
}

// Puts every file back from the kind folder, outside the timing.
void putBack(const fs::path& from, const fs::path& to) {
    for (const auto& e : fs::directory_iterator(from)) fs::rename(e.path(), to / e.path().filename());
}

void BM_RenameFloor(benchmark::State& state) {
    const fs::path dir = smallDownloads(), docs = dir / "📄 Docs";
    fs::create_directories(docs);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    for (auto _ : state) {
        for (const auto& name : names)
            ::renameat2(AT_FDCWD, (dir / name).c_str(), AT_FDCWD, (docs / name).c_str(), RENAME_NOREPLACE);
        state.PauseTiming();
        putBack(docs, dir);
        state.ResumeTiming();
    }
    fs::remove(docs);
}
BENCHMARK(BM_RenameFloor)->Unit(benchmark::kMillisecond);

// Back to the start for the next run, outside the timing.
void undoByHand(const fs::path& downloads, const fs::path& work) {
    putBack(downloads / "📄 Docs", downloads);
    fs::remove(downloads / "📄 Docs");
    fs::remove_all(work / "organizer");
}

// The whole "run": a fresh plan, the moves, the record kept current, the report.
void runWhole(benchmark::State& state, const fs::path& dir, const fs::path& work) {
    fs::create_directories(work);
    SystemClock clock;
    const TidyRequest run{"run", orgScopes({"downloads"}, {root() / "none", dir, root() / "none"}, work), work,
                          work / "organizer", "a1a1a1a1a1a1a1a1"};
    size_t moved = 0;
    for (auto _ : state) {
        moved = orgAnswer(run, clock)["moved"].size();
        state.PauseTiming();
        undoByHand(dir, work);
        state.ResumeTiming();
    }
    state.counters["moved"] = double(moved);
}

void BM_Run(benchmark::State& state) { runWhole(state, smallDownloads(), root() / "small" / "ws"); }
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond);

// The same without the planning, which BM_Plan measures: the moves, the
// record kept current and the report.
void BM_RunMoves(benchmark::State& state) {
    const fs::path dir = smallDownloads(), work = root() / "small" / "ws";
    SystemClock clock;
    const auto scopes = orgScopes({"downloads"}, {root() / "none", dir, root() / "none"}, std::nullopt);
    size_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto plan = orgPlan(scopes, "", clock.now());
        state.ResumeTiming();
        moved = orgCarryOut(plan, work / "organizer", clock)["moved"].size();
        state.PauseTiming();
        undoByHand(dir, work);
        state.ResumeTiming();
    }
    state.counters["moved"] = double(moved);
}
BENCHMARK(BM_RunMoves)->Unit(benchmark::kMillisecond);

// A whole run on the big folder, and its floor: listing it with attributes
// once and renaming the files that move in a bare loop.
void BM_RunBigFloor(benchmark::State& state) {
    const fs::path& dir = bigDownloads();
    const fs::path docs = dir / "📄 Docs";
    for (auto _ : state) {
        std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
        std::vector<std::string> moving;
        while (const dirent* e = ::readdir(d.get())) {
            struct stat st {};
            if (e->d_name[0] == '.' || ::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (std::string_view(e->d_name).ends_with(".pdf")) moving.emplace_back(e->d_name);
        }
        ::mkdir(docs.c_str(), 0755);
        for (const auto& name : moving)
            ::renameat2(AT_FDCWD, (dir / name).c_str(), AT_FDCWD, (docs / name).c_str(), RENAME_NOREPLACE);
        state.PauseTiming();
        putBack(docs, dir);
        fs::remove(docs);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunBigFloor)->Unit(benchmark::kMillisecond);

void BM_RunBig(benchmark::State& state) { runWhole(state, bigDownloads(), root() / "big" / "ws"); }
BENCHMARK(BM_RunBig)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
