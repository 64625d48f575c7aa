#pragma once
// Requests from outside the process that Ostrel acts on as if its own keys
// or menu were used: a second start, or a desktop key binding that runs
// `ostrel --action NAME`.
#include <functional>
#include <string>

namespace ostrel {

class RemoteControl {
public:
    virtual ~RemoteControl() = default;
    // Called on the main loop with the action's name ("show", "block",
    // "space"); an empty handler stops taking requests.
    virtual void setHandler(std::function<void(const std::string& action)> handler) = 0;
};

}  // namespace ostrel
