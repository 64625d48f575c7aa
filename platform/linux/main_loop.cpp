// The GLib main loop: timers, the main queue and a background pool.
#include <glib.h>

#include "platform/linux/linux.h"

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

class GLibMainLoop final : public MainLoop {
public:
    GLibMainLoop() : pool_(g_thread_pool_new(&GLibMainLoop::runJob, nullptr, 2, FALSE, nullptr)) {}
    ~GLibMainLoop() override { g_thread_pool_free(pool_, FALSE, TRUE); }

    std::unique_ptr<TimerHandle> every(std::chrono::milliseconds interval, Action action) override {
        return std::make_unique<SourceHandle>(addTimeout(interval, runRepeating, std::move(action)));
    }
    std::unique_ptr<TimerHandle> after(std::chrono::milliseconds delay, Action action) override {
        return std::make_unique<SourceHandle>(addTimeout(delay, runOnce, std::move(action)));
    }
    void post(Action work) override {
        g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new Action(std::move(work)), deleteAction);
    }
    void background(Action work) override { g_thread_pool_push(pool_, new Action(std::move(work)), nullptr); }
    void quit() override { gtk_main_quit(); }

private:
    static void runJob(gpointer data, gpointer) {
        std::unique_ptr<Action> job(static_cast<Action*>(data));
        (*job)();
    }

    GThreadPool* pool_;
};

}  // namespace

std::unique_ptr<MainLoop> makeMainLoop() { return std::make_unique<GLibMainLoop>(); }

}  // namespace ostrel::linux_desktop
