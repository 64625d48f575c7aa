// Speech through speech-dispatcher. libspeechd talks to the daemon over a
// socket and waits for its answers, and a freshly started daemon takes most
// of a second for the first one, so every call runs on a thread of its own:
// the connection is opened there at launch and the app never waits for it,
// not even when quitting.
#include <libspeechd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

void spoken(size_t, size_t, SPDNotificationType type) {
    // Called on libspeechd's own thread; GLib's logging is thread-safe.
    if (type == SPD_EVENT_BEGIN) g_debug("speech began");
    if (type == SPD_EVENT_CANCEL) g_debug("speech cancelled");
}

// How long speech-dispatcher may take to accept the connection. A freshly
// started daemon answers within a second or two; one that accepted the
// socket and never answers would otherwise hold every request.
constexpr auto kOpenTimeout = std::chrono::seconds(5);
// Requests kept while the connection is being opened; older ones are dropped.
constexpr size_t kMostWaiting = 8;

using Job = std::function<void(SPDConnection*)>;

// Shared by the app and the worker: the worker may be stuck in libspeechd
// when the app quits, and must still have it then.
struct SpeechQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool quitting = false;
    bool finished = false;  // the worker has closed its connection and left
    enum class Link { Opening, Open, Absent } link = Link::Opening;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool toldStuck = false;
};

class SpeechDispatcher final : public Speech {
public:
    SpeechDispatcher() : queue_(std::make_shared<SpeechQueue>()) {
        // Detached: quitting must never wait on a call that does not return.
        std::thread([queue = queue_] { run(*queue); }).detach();
    }
    ~SpeechDispatcher() override {
        std::unique_lock lock(queue_->lock);
        queue_->quitting = true;
        queue_->wake.notify_all();
        // A worker that is free closes its connection within this; one stuck
        // in libspeechd is left behind.
        queue_->wake.wait_for(lock, std::chrono::milliseconds(300), [this] { return queue_->finished; });
    }

    void stop() override {
        enqueue([](SPDConnection* c) { spd_cancel(c); });
    }

    void speak(const std::string& text, Voice voice) override {
        if (text.empty()) return;
        enqueue([text, voice](SPDConnection* c) {
            spd_set_voice_rate(c, voice.rate);
            spd_set_voice_pitch(c, voice.pitch);
            spd_say(c, SPD_TEXT, text.c_str());
        });
    }

private:
    void enqueue(Job job) {
        std::lock_guard lock(queue_->lock);
        if (queue_->link == SpeechQueue::Link::Absent) return;
        if (queue_->link == SpeechQueue::Link::Opening &&
            std::chrono::steady_clock::now() - queue_->started > kOpenTimeout) {
            if (!queue_->toldStuck) g_debug("no speech: speech-dispatcher accepted no connection within 5 s");
            queue_->toldStuck = true;
            return;
        }
        if (queue_->jobs.size() >= kMostWaiting) queue_->jobs.pop_front();
        queue_->jobs.push_back(std::move(job));
        queue_->wake.notify_all();
    }

    static void run(SpeechQueue& queue) {
        SPDConnection* connection = open();
        std::unique_lock lock(queue.lock);
        queue.link = connection ? SpeechQueue::Link::Open : SpeechQueue::Link::Absent;
        if (connection && queue.toldStuck) g_debug("speech ready after all");
        for (;;) {
            queue.wake.wait(lock, [&] { return queue.quitting || !queue.jobs.empty(); });
            if (queue.quitting) break;
            Job job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
            lock.unlock();
            if (connection) job(connection);
            lock.lock();
        }
        lock.unlock();
        if (connection) spd_close(connection);
        lock.lock();
        queue.finished = true;
        queue.wake.notify_all();
    }

    static SPDConnection* open() {
        char* error = nullptr;
        SPDConnection* c = spd_open2("ostrel", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
        if (!c) {
            g_debug("no speech: %s", error ? error : "speech-dispatcher did not answer");
            free(error);
            return nullptr;
        }
        c->callback_begin = &spoken;
        c->callback_cancel = &spoken;
        spd_set_notification_on(c, SPD_BEGIN);
        spd_set_notification_on(c, SPD_CANCEL);
        spd_cancel(c);  // the daemon's slow first answer, out of the way before anyone speaks
        g_debug("speech ready");
        return c;
    }

    std::shared_ptr<SpeechQueue> queue_;
};

}  // namespace

std::unique_ptr<Speech> makeSpeech() { return std::make_unique<SpeechDispatcher>(); }

}  // namespace ostrel::linux_desktop
