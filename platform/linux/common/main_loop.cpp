// The GLib main loop: timers, work posted to the main context from any thread, and a background pool.
#include <glib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

using Action = std::function<void()>;

gboolean runRepeating(gpointer data) {
    (*static_cast<Action*>(data))();
    return G_SOURCE_CONTINUE;
}

gboolean runOnce(gpointer data) {
    (*static_cast<Action*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteAction(gpointer data) { delete static_cast<Action*>(data); }

// Holds its source, so destroying the handle always removes the right timer.
class SourceHandle final : public TimerHandle {
public:
    explicit SourceHandle(GSource* source) : source_(source) {}
    ~SourceHandle() override {
        g_source_destroy(source_);
        g_source_unref(source_);
    }

private:
    GSource* source_;
};

GSource* addTimeout(std::chrono::milliseconds interval, GSourceFunc fn, Action action) {
    // Whole seconds let GLib batch wake-ups with other timers.
    GSource* source = interval.count() % 1000 == 0
                          ? g_timeout_source_new_seconds(static_cast<guint>(interval.count() / 1000))
                          : g_timeout_source_new(static_cast<guint>(interval.count()));
    g_source_set_callback(source, fn, new Action(std::move(action)), deleteAction);
    g_source_attach(source, nullptr);
    return source;
}

// How long quitting waits for background work already under way. A job can
// be stuck in a read from a stalled mount or a service that never answers,
// and the user asked to quit: past this the process ends without it. Every
// file Ostrel writes is replaced atomically, so nothing is left half written.
constexpr auto kQuitGrace = std::chrono::milliseconds(1500);

// How long quitting may take from the request on. Once the loop ends, GTK
// hands copied text to the clipboard manager and waits up to 10 s for it,
// and a facility's last call may go to a service that hung: past this the
// process ends without them.
constexpr auto kQuitDeadline = std::chrono::milliseconds(1500);

// Shared with the jobs, so a job that outlives the loop still has it.
struct PoolState {
    std::mutex lock;
    std::condition_variable idle;
    int unfinished = 0;
    bool stopping = false;
};

class GLibMainLoop final : public MainLoop {
public:
    GLibMainLoop()
        : state_(std::make_shared<PoolState>()),
          pool_(g_thread_pool_new(&GLibMainLoop::runJob, nullptr, 2, FALSE, nullptr)) {}
    ~GLibMainLoop() override {
        {
            std::lock_guard lock(state_->lock);
            state_->stopping = true;  // jobs not yet started are dropped, writes aside
        }
        g_thread_pool_free(pool_, FALSE, FALSE);
        std::unique_lock lock(state_->lock);
        if (!state_->idle.wait_for(lock, kQuitGrace, [this] { return state_->unfinished == 0; })) {
            g_debug("background work still running after %lld ms; quitting without it", (long long)kQuitGrace.count());
            std::fflush(nullptr);
            ::_exit(0);
        }
    }

    std::unique_ptr<TimerHandle> every(std::chrono::milliseconds interval, Action action) override {
        return std::make_unique<SourceHandle>(addTimeout(interval, runRepeating, std::move(action)));
    }
    std::unique_ptr<TimerHandle> after(std::chrono::milliseconds delay, Action action) override {
        return std::make_unique<SourceHandle>(addTimeout(delay, runOnce, std::move(action)));
    }
    void post(Action work) override {
        g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new Action(std::move(work)), deleteAction);
    }
    void background(Action work) override { queue(std::move(work), false); }
    void backgroundWrite(Action work) override { queue(std::move(work), true); }
    void quit() override {
        static std::once_flag armed;
        std::call_once(armed, [] { std::thread(endIfStillQuitting).detach(); });
        gtk_main_quit();
    }

private:
    void queue(Action work, bool keep) {
        {
            std::lock_guard lock(state_->lock);
            ++state_->unfinished;
        }
        auto job = [state = state_, work = std::move(work), keep] {
            bool run = false;
            {
                std::lock_guard lock(state->lock);
                run = keep || !state->stopping;
            }
            if (run) work();
            std::lock_guard lock(state->lock);
            if (--state->unfinished == 0) state->idle.notify_all();
        };
        g_thread_pool_push(pool_, new Action(std::move(job)), nullptr);
    }

    static void endIfStillQuitting() {
        std::this_thread::sleep_for(kQuitDeadline);
        g_debug("still quitting after %lld ms; ending without waiting further", (long long)kQuitDeadline.count());
        std::fflush(nullptr);
        ::_exit(0);
    }

    static void runJob(gpointer data, gpointer) {
        std::unique_ptr<Action> job(static_cast<Action*>(data));
        (*job)();
    }

    std::shared_ptr<PoolState> state_;
    GThreadPool* pool_;
};

}  // namespace

std::unique_ptr<MainLoop> makeMainLoop() { return std::make_unique<GLibMainLoop>(); }

}  // namespace ostrel::linux_desktop
