#pragma once
// Fakes for what the app senses and the effects it has on the desktop.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/activity.h"
#include "platform/media.h"
#include "platform/overlays.h"
#include "platform/speech.h"
#include "platform/tab_scripting.h"

namespace ostrel::fake {

using EventLog = std::vector<std::string>;

class FakeActivity final : public Activity {
public:
    explicit FakeActivity(EventLog& log) : log_(log) {}

    std::optional<RunningApp> frontmostApplication() override;
    std::string focusedTitle(const RunningApp& app) override;
    double idleSeconds() override { return idle; }
    std::unique_ptr<ScrollMonitor> monitorScroll(std::function<void(double, double)> onScroll) override;
    void hide(const RunningApp& app) override;

    // What a scroll wheel does while the monitor is on.
    void scroll(double dx, double dy) const {
        if (onScroll) onScroll(dx, dy);
    }

    std::optional<RunningApp> front;
    std::map<int, std::string> titles;  // by pid
    double idle = 0;
    int frontReads = 0;
    int titleReads = 0;
    std::vector<RunningApp> hidden;
    std::function<void(double, double)> onScroll;

private:
    EventLog& log_;
};

// Scripts answer from a table kept by source text; a source missing from it fails to run.
class FakeTabScripting final : public TabScripting {
public:
    std::unique_ptr<TabScript> prepare(const std::string& source) override;

    std::map<std::string, std::optional<std::string>> answers;
    bool refusePrepare = false;
    std::vector<std::string> prepared;
    std::vector<std::string> ran;  // the source of every run, in order
};

class FakeOverlays final : public Overlays {
public:
    explicit FakeOverlays(EventLog& log) : log_(log) {}
    std::unique_ptr<Cover> cover(const Screen& screen, Rgba colour) override;
    void flash(const Screen& screen, Rgba colour, std::chrono::milliseconds fade) override;

    struct Flash {
        Screen screen;
        Rgba colour;
        std::chrono::milliseconds fade;
    };
    std::vector<Screen> covers;  // those on screen now
    Rgba coverColour;
    std::vector<Flash> flashes;

private:
    EventLog& log_;
};

class FakeMedia final : public Media {
public:
    explicit FakeMedia(EventLog& log) : log_(log) {}
    void pauseAll() override { log_.push_back("pauseAll"); }

private:
    EventLog& log_;
};

class FakeSpeech final : public Speech {
public:
    explicit FakeSpeech(EventLog& log) : log_(log) {}
    void stop() override { log_.push_back("speech stop"); }
    void speak(const std::string& text, Voice voice) override {
        log_.push_back("speak " + text);
        voices.push_back(voice);
    }
    std::vector<Voice> voices;

private:
    EventLog& log_;
};

}  // namespace ostrel::fake
