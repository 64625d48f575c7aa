#pragma once
// The pieces of focus enforcement that have no state of their own.
#include <optional>
#include <string>

#include "platform/speech.h"

namespace ostrel {

// The desktop's file managers, which a takeover never minimises: they stand
// in for the desktop itself, so hiding one would hide nothing the user works in.
bool isFileManager(const std::optional<std::string>& appId);

// A speaking rate and pitch on the scale where 0.5 and 1.0 are the voice's
// own, in speech-dispatcher's terms.
Voice voiceFor(double rate, double pitchMultiplier);

}  // namespace ostrel
