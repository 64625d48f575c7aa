#pragma once
// Do Not Disturb during focus blocks. The user's own setting is written to
// a file before the switch is touched, and put back from that file at the
// block's end, at quit, or at the next start when Ostrel ended without
// either: a crash never leaves the desktop silenced.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/do_not_disturb.h"
#include "platform/settings.h"

namespace ostrel {

class QuietBlocks {
public:
    // Puts back a setting an earlier run left saved.
    QuietBlocks(DoNotDisturb& doNotDisturb, const Settings& settings);
    // Puts back the user's setting.
    ~QuietBlocks();
    QuietBlocks(const QuietBlocks&) = delete;
    QuietBlocks& operator=(const QuietBlocks&) = delete;

    void set(bool on);
    bool silenced() const { return saved_.has_value(); }
    // For the page: {available, how}.
    Json availability() const;

private:
    struct Saved {
        std::string how;
        std::string setting;
    };

    std::filesystem::path savedPath() const;
    void silenceWith(const std::optional<std::string>& setting);
    void restore();

    DoNotDisturb& doNotDisturb_;
    const Settings& settings_;
    bool wanted_ = false;
    // Each request's read is answered for that request only.
    unsigned request_ = 0;
    std::optional<Saved> saved_;
    // A read answered after this is gone finds it expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ostrel
