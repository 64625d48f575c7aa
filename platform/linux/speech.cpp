// Speech through speech-dispatcher. libspeechd talks to the daemon over a
// socket and waits for its answers, and a freshly started daemon takes most
// of a second for the first one, so every call runs on a thread of its own:
// the connection is opened there at launch and the app never waits for it.
#include <libspeechd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/linux/linux.h"

namespace ostrel::linux_desktop {
namespace {

void spoken(size_t, size_t, SPDNotificationType type) {
    // Called on libspeechd's own thread; GLib's logging is thread-safe.
    if (type == SPD_EVENT_BEGIN) g_debug("speech began");
    if (type == SPD_EVENT_CANCEL) g_debug("speech cancelled");
}

class SpeechDispatcher final : public Speech {
public:
    SpeechDispatcher() : worker_([this] { run(); }) {}
    ~SpeechDispatcher() override {
        {
            std::lock_guard lock(lock_);
            quitting_ = true;
        }
        wake_.notify_one();
        worker_.join();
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
    using Job = std::function<void(SPDConnection*)>;

    void enqueue(Job job) {
        {
            std::lock_guard lock(lock_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    void run() {
        SPDConnection* connection = open();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(lock_);
                wake_.wait(lock, [this] { return quitting_ || !jobs_.empty(); });
                if (quitting_) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (connection) job(connection);
        }
        if (connection) spd_close(connection);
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

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool quitting_ = false;
    std::thread worker_;  // last: it starts running at once
};

}  // namespace

std::unique_ptr<Speech> makeSpeech() { return std::make_unique<SpeechDispatcher>(); }

}  // namespace ostrel::linux_desktop
