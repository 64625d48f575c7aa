// The browser tab reader against the real accessibility bus, with the
// browser that bench/tabs.py puts in front: one read warm and cold, then
// the 1 Hz sample's CPU with the reader on against the reader off.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>

#include "activity/activity_sampler.h"
#include "app/app.h"
#include "platform/linux/common/common.h"
#include "platform/linux/linux_platform.h"

namespace {

using ostrel::linux_desktop::LinuxPlatform;

LinuxPlatform* gPlatform = nullptr;
ostrel::RunningApp gBrowser;

// Runs the main loop until the reader has an answer for this title.
bool readOnce(ostrel::BrowserTabs& tabs, const std::string& title) {
    const gint64 deadline = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (!tabs.activeTab(gBrowser, title)) {
        if (g_get_monotonic_time() > deadline) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// The bus connection, the application and its frame are known: a new title
// (the cache's key) costs the frame's relation, the document's attributes
// and its name.
void BM_ReadWarm(benchmark::State& state) {
    auto tabs = ostrel::linux_desktop::makeBrowserTabs();
    if (!readOnce(*tabs, "warm 0")) return state.SkipWithError("the browser answers nothing");
    int i = 0;
    for (auto _ : state) {
        if (!readOnce(*tabs, "warm " + std::to_string(++i))) return state.SkipWithError("a read failed");
    }
}
BENCHMARK(BM_ReadWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reader of its own each time: the bus's address and connection, the
// registry, every application's pid and the browser's frames first.
void BM_ReadCold(benchmark::State& state) {
    for (auto _ : state) {
        auto tabs = ostrel::linux_desktop::makeBrowserTabs();
        if (!readOnce(*tabs, "cold")) return state.SkipWithError("the browser answers nothing");
    }
}
BENCHMARK(BM_ReadCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The platform with a reader that never answers, as when the switch is off
// and nothing is asked of the bus.
class WithoutReader final : public ostrel::Platform {
public:
    explicit WithoutReader(LinuxPlatform& p) : p_(p) {}
    ostrel::MainLoop& loop() override { return p_.loop(); }
    const ostrel::Clock& clock() const override { return p_.clock(); }
    ostrel::Screens& screens() override { return p_.screens(); }
    ostrel::Settings& settings() override { return p_.settings(); }
    ostrel::Desktop& desktop() override { return p_.desktop(); }
    ostrel::HomeFolders homeFolders() const override { return p_.homeFolders(); }
    std::unique_ptr<ostrel::WebView> makeWebView(ostrel::WebViewConfig c) override { return p_.makeWebView(c); }
    std::unique_ptr<ostrel::Panel> makePanel(ostrel::WebView& v, const ostrel::Rect& f) override {
        return p_.makePanel(v, f);
    }
    ostrel::Menus& menus() override { return p_.menus(); }
    ostrel::HotKeys& hotKeys() override { return p_.hotKeys(); }
    ostrel::Dialogs& dialogs() override { return p_.dialogs(); }
    ostrel::Accessibility& accessibility() override { return p_.accessibility(); }
    ostrel::Activity& activity() override { return p_.activity(); }
    ostrel::BrowserTabs& browserTabs() override { return none_; }
    ostrel::Overlays& overlays() override { return p_.overlays(); }
    ostrel::Media& media() override { return p_.media(); }
    ostrel::Speech& speech() override { return p_.speech(); }
    ostrel::RemoteControl& remoteControl() override { return p_.remoteControl(); }
    ostrel::LoginStart& loginStart() override { return p_.loginStart(); }
    ostrel::SleepWatch& sleepWatch() override { return p_.sleepWatch(); }
    ostrel::Notifications& notifications() override { return p_.notifications(); }
    ostrel::DoNotDisturb& doNotDisturb() override { return p_.doNotDisturb(); }
    std::vector<std::string> languages() const override { return p_.languages(); }
    std::string machineId() const override { return p_.machineId(); }

private:
    struct Unanswered final : ostrel::BrowserTabs {
        std::optional<ostrel::BrowserTab> activeTab(const ostrel::RunningApp&, const std::string&) override {
            return std::nullopt;
        }
    };
    LinuxPlatform& p_;
    Unanswered none_;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Samples once a second for this long, the main loop running in between
// (where the reader's answers arrive); the CPU of the whole process.
double sampleFor(ostrel::Platform& platform, int seconds) {
    ostrel::App app(platform);
    const double start = cpuSeconds();
    for (int tick = 0; tick < seconds; ++tick) {
        app.sampler().sample();
        bool due = false;
        g_timeout_add(
            1000,
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &due);
        while (!due) g_main_context_iteration(nullptr, TRUE);
    }
    return cpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    g_setenv("GDK_BACKEND", "x11", TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("ostrel_tab_bench: no X display\n");
        return 1;
    }
    LinuxPlatform platform;
    gPlatform = &platform;
    auto front = platform.activity().activeApplication();
    if (!front) {
        g_printerr("ostrel_tab_bench: no window in front\n");
        return 1;
    }
    gBrowser = *front;
    std::printf("in front: %s (%s) \"%s\"\n", front->name.c_str(), front->appId.value_or("").c_str(),
                platform.activity().windowTitle(*front).c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int seconds = g_getenv("OSTREL_BENCH_SECONDS") ? std::atoi(g_getenv("OSTREL_BENCH_SECONDS")) : 30;
    // In turns, so both modes share the machine's noise.
    WithoutReader off(platform);
    double offCpu = 0, onCpu = 0;
    for (int turn = 0; turn < 4; ++turn) {
        offCpu += sampleFor(off, seconds / 4);
        onCpu += sampleFor(platform, seconds / 4);
    }
    std::printf("\n1 Hz sample, %d s in each mode, CPU of the process:\n", seconds);
    std::printf("  reader off  %.2f ms per sample\n", 1000 * offCpu / (seconds / 4 * 4));
    std::printf("  reader on   %.2f ms per sample  (%.2fx; goal <= 1.2x)\n", 1000 * onCpu / (seconds / 4 * 4),
                offCpu > 0 ? onCpu / offCpu : 0.0);
    return 0;
}
