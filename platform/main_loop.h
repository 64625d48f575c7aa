#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace ostrel {

// Removes its timer when destroyed.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

class MainLoop {
public:
    virtual ~MainLoop() = default;
    // A repeating timer on the main loop; the first firing comes one interval from now.
    virtual std::unique_ptr<TimerHandle> every(std::chrono::milliseconds interval, std::function<void()> action) = 0;
    virtual std::unique_ptr<TimerHandle> after(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // Queues work for the main loop. Safe from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Runs work on a background thread; it answers through post().
    virtual void background(std::function<void()> work) = 0;
    // The same for work that writes the user's data: quitting drops
    // background work not yet started, but waits for this (within its bound).
    virtual void backgroundWrite(std::function<void()> work) = 0;
    virtual void quit() = 0;
};

}  // namespace ostrel
