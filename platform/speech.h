#pragma once
#include <string>

namespace ostrel {

// Speech-dispatcher's scales: -100 to 100, 0 being the voice's own.
struct Voice {
    int rate = 0;
    int pitch = 0;
    bool operator==(const Voice&) const = default;
};

// The desktop's speech service. Neither call waits for it.
class Speech {
public:
    virtual ~Speech() = default;
    // Cuts off whatever is being spoken.
    virtual void stop() = 0;
    virtual void speak(const std::string& text, Voice voice) = 0;
};

}  // namespace ostrel
