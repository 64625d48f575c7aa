#pragma once

namespace ostrel {

// The desktop's media players.
class Media {
public:
    virtual ~Media() = default;
    // Asks every player that is playing to pause. Never waits for them.
    virtual void pauseAll() = 0;
};

}  // namespace ostrel
