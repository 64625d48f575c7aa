// One activity sample against the real readers of the session it runs in,
// with whatever is in front: the X readers on the display given in DISPLAY
// (bench/sampler.py puts an xterm there), or on GNOME's Wayland session the
// shell extension and mutter (bench/gnome_sample.py puts GNOME Calculator there).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "app/app.h"
#include "platform/linux/common/common.h"
#include "platform/linux/linux_platform.h"

namespace {

ostrel::linux_desktop::LinuxPlatform* gPlatform = nullptr;

// The whole sample: reading the front window, its title and the idle time,
// building the sample and its page call (the page itself is not loaded).
void BM_Sample(benchmark::State& state) {
    ostrel::App app(*gPlatform);
    for (auto _ : state) app.sampler().sample();
}
BENCHMARK(BM_Sample)->Unit(benchmark::kMicrosecond);

void BM_ActiveApplication(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gPlatform->activity().activeApplication());
}
BENCHMARK(BM_ActiveApplication)->Unit(benchmark::kMicrosecond);

void BM_FocusedTitle(benchmark::State& state) {
    const auto front = gPlatform->activity().activeApplication().value_or(ostrel::RunningApp{});
    for (auto _ : state) benchmark::DoNotOptimize(gPlatform->activity().windowTitle(front));
}
BENCHMARK(BM_FocusedTitle)->Unit(benchmark::kMicrosecond);

// With the answers that came in dispatched, as the main loop does between
// samples: on GNOME each read sends the question the next one is answered by.
void BM_IdleSeconds(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(gPlatform->activity().idleSeconds());
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}
BENCHMARK(BM_IdleSeconds)->Unit(benchmark::kMicrosecond);

// A new application's name, at worst (no entry named after it, so every
// entry is looked at), beside the check of the entries that comes first so
// a FIFO among them cannot hold the sample.
void BM_DesktopNameUnknownApp(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ostrel::linux_desktop::desktopName("org.example.Unknown", "Unknown", std::nullopt));
    }
}
BENCHMARK(BM_DesktopNameUnknownApp)->Unit(benchmark::kMicrosecond);

void BM_DesktopEntriesCheck(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ostrel::linux_desktop::desktopEntriesReadable());
}
BENCHMARK(BM_DesktopEntriesCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("ostrel_sample_bench: no X display\n");
        return 1;
    }
    namespace desktop = ostrel::linux_desktop;
    const desktop::Session session = desktop::detectSession(desktop::sessionEnvironment());
    // The extension answers only the owner of Ostrel's bus name.
    if (session == desktop::Session::GnomeWayland && !desktop::claimSingleInstance()) {
        g_printerr("ostrel_sample_bench: another Ostrel owns the bus name\n");
        return 1;
    }
    desktop::LinuxPlatform platform(session);
    std::printf("session: %s\n", desktop::sessionName(session));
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
