// One activity sample against the real X readers, with whatever is in front
// of the display given in DISPLAY (bench/sampler.py puts an xterm there).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "app/app.h"
#include "platform/linux/linux.h"

namespace {

ostrel::linux_desktop::LinuxPlatform* gPlatform = nullptr;

// The whole sample: reading the front window, its title and the idle time,
// building the sample and its page call (the page itself is not loaded).
void BM_PushActivity(benchmark::State& state) {
    ostrel::App app(*gPlatform);
    for (auto _ : state) app.sampler().sample();
}
BENCHMARK(BM_PushActivity)->Unit(benchmark::kMicrosecond);

void BM_FrontmostApplication(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gPlatform->activity().activeApplication());
}
BENCHMARK(BM_FrontmostApplication)->Unit(benchmark::kMicrosecond);

void BM_FocusedTitle(benchmark::State& state) {
    const auto front = gPlatform->activity().activeApplication().value_or(ostrel::RunningApp{});
    for (auto _ : state) benchmark::DoNotOptimize(gPlatform->activity().windowTitle(front));
}
BENCHMARK(BM_FocusedTitle)->Unit(benchmark::kMicrosecond);

void BM_IdleSeconds(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gPlatform->activity().idleSeconds());
}
BENCHMARK(BM_IdleSeconds)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("ostrel_sample_bench: no X display\n");
        return 1;
    }
    ostrel::linux_desktop::LinuxPlatform platform;
    gPlatform = &platform;
    if (auto front = platform.activity().activeApplication()) {
        std::printf("in front: %s (%s) \"%s\"\n", front->name.c_str(), front->appId.value_or("").c_str(),
                    platform.activity().windowTitle(*front).c_str());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
