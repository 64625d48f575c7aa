#include "notices/quiet_blocks.h"

#include <glib.h>

#include "base/files.h"

namespace ostrel {
namespace {

constexpr ReadLimits kSavedLimit{4096};

}  // namespace

QuietBlocks::QuietBlocks(DoNotDisturb& doNotDisturb, const Settings& settings)
    : doNotDisturb_(doNotDisturb), settings_(settings) {
    const auto text = readFile(savedPath(), kSavedLimit);
    if (!text) return;
    const auto saved = readJson(*text);
    const auto how = saved && saved->is_object() ? textMember(*saved, "how") : std::nullopt;
    const auto setting = saved && saved->is_object() ? textMember(*saved, "setting") : std::nullopt;
    if (how && setting) {
        g_debug("Do Not Disturb: putting back the setting a run that ended early left");
        if (!doNotDisturb_.restore(*how, *setting)) return;
    }
    std::error_code ignored;
    std::filesystem::remove(savedPath(), ignored);
}

QuietBlocks::~QuietBlocks() { set(false); }

std::filesystem::path QuietBlocks::savedPath() const { return settings_.dataPath() / "do-not-disturb.json"; }

Json QuietBlocks::availability() const {
    const std::string how = doNotDisturb_.how();
    return Json{{"available", !how.empty()}, {"how", how.empty() ? Json(nullptr) : Json(how)}};
}

void QuietBlocks::set(bool on) {
    if (on == wanted_) return;
    wanted_ = on;
    const unsigned request = ++request_;
    if (!on) {
        restore();
        return;
    }
    if (doNotDisturb_.how().empty()) return;
    doNotDisturb_.read([this, request, alive = std::weak_ptr<int>(alive_)](std::optional<std::string> setting) {
        // A block that ended before the answer came wants nothing silenced.
        if (!alive.expired() && request == request_) silenceWith(setting);
    });
}

void QuietBlocks::silenceWith(const std::optional<std::string>& setting) {
    if (!setting || saved_) return;
    Saved saved{doNotDisturb_.how(), *setting};
    const auto text = writeJson(Json{{"how", saved.how}, {"setting", saved.setting}});
    // Unsaved, the user's setting could be lost to a crash: then it is not touched.
    if (!text || !writeFileAtomically(savedPath(), *text)) {
        g_debug("Do Not Disturb left alone: %s cannot be written", savedPath().c_str());
        return;
    }
    saved_ = std::move(saved);
    doNotDisturb_.silence();
}

void QuietBlocks::restore() {
    if (!saved_) return;
    const bool done = doNotDisturb_.restore(saved_->how, saved_->setting);
    saved_.reset();
    if (!done) {
        g_debug("Do Not Disturb: the setting is put back at the next start");
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(savedPath(), ignored);
}

}  // namespace ostrel
