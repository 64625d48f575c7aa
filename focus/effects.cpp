#include "focus/effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text.h"

namespace ostrel {
namespace {

int clampedPercent(double value) { return static_cast<int>(std::lround(std::clamp(value, -100.0, 100.0))); }

}  // namespace

bool isFileManager(const std::optional<std::string>& appId) {
    static const std::vector<std::string> ids = {
        "org.gnome.nautilus", "nautilus", "org.kde.dolphin", "dolphin", "org.xfce.thunar", "thunar", "nemo",
        "org.nemo.nemo",      "caja",     "org.mate.caja",   "pcmanfm", "pcmanfm-qt",
    };
    return appId && std::find(ids.begin(), ids.end(), asciiLower(*appId)) != ids.end();
}

// Rate runs from 0 to 1 around 0.5; pitch from 0.5 to 2 around 1. Either
// side of the voice's own maps linearly onto 0..±100.
Voice voiceFor(double rate, double pitchMultiplier) {
    const double pitchSpan = pitchMultiplier < 1.0 ? 0.5 : 1.0;
    return {clampedPercent((rate - 0.5) / 0.5 * 100), clampedPercent((pitchMultiplier - 1.0) / pitchSpan * 100)};
}

}  // namespace ostrel
