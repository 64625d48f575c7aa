#pragma once
// The pieces of focus enforcement that have no state of their own.
#include <optional>
#include <string>

#include "platform/speech.h"

namespace ostrel {

// The desktop's file managers, which a takeover never hides.
bool isFileManager(const std::optional<std::string>& bundle);

// The script that pauses the media of a "safari" or "chrome" kind browser's
// front tab; none for any other kind.
std::optional<std::string> pauseScript(const std::string& bundle, const std::string& kind);

// A speaking rate and pitch on the scale where 0.5 and 1.0 are the voice's
// own, in speech-dispatcher's terms.
Voice voiceFor(double rate, double pitchMultiplier);

}  // namespace ostrel
