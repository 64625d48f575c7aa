// Hot keys as shell keybindings: on Wayland no client can grab a key, and
// an X11 grab through XWayland fires only while an X11 window has focus.
#include <gdk/gdk.h>

#include <map>

#include "platform/linux/gnome/gnome.h"

namespace ostrel::linux_desktop {
namespace {

constexpr uint32_t kChordMask = kControlMask | kAltMask | kShiftMask | kSuperMask;

// The chord as GTK and mutter write accelerators: "<Control><Alt>b".
std::string acceleratorOf(const KeyChord& chord) {
    std::string out;
    if (chord.modifiers & kShiftMask) out += "<Shift>";
    if (chord.modifiers & kControlMask) out += "<Control>";
    if (chord.modifiers & kAltMask) out += "<Alt>";
    if (chord.modifiers & kSuperMask) out += "<Super>";
    const char* name = gdk_keyval_name(chord.keysym);
    return name ? out + name : "";
}

class ShellHotKey final : public HotKey {
public:
    ShellHotKey(std::function<void()> release) : release_(std::move(release)) {}
    ~ShellHotKey() override { release_(); }

private:
    std::function<void()> release_;
};

class GnomeHotKeys final : public HotKeys {
public:
    GnomeHotKeys(ShellLink& shell, std::unique_ptr<HotKeys> x11) : shell_(shell), x11_(std::move(x11)) {
        shell_.onAccelerator([this](uint32_t action) {
            auto it = ids_.find(action);
            if (it == ids_.end()) return;
            g_debug("hot key %u pressed, through the shell", it->second);
            if (handler_) handler_(it->second);
        });
    }
    ~GnomeHotKeys() override { shell_.onAccelerator(nullptr); }

    void setHandler(std::function<void(uint32_t)> pressed) override {
        handler_ = pressed;
        x11_->setHandler(std::move(pressed));
    }

    std::unique_ptr<HotKey> registerHotKey(KeyChord chord, uint32_t id) override {
        if (!shell_.available()) return x11_->registerHotKey(chord, id);
        if (chord.keysym == 0 || (chord.modifiers & ~kChordMask)) return nullptr;
        const std::string accelerator = acceleratorOf(chord);
        const uint32_t action = accelerator.empty() ? 0 : shell_.grab(accelerator);
        if (action == 0) {
            g_debug("the shell refused the hot key %s", accelerator.c_str());
            return nullptr;
        }
        ids_[action] = id;
        g_debug("hot key %u grabbed through the shell as %s", id, accelerator.c_str());
        return std::make_unique<ShellHotKey>([this, action] {
            ids_.erase(action);
            shell_.ungrab(action);
        });
    }

private:
    ShellLink& shell_;
    std::unique_ptr<HotKeys> x11_;
    std::function<void(uint32_t)> handler_;
    std::map<uint32_t, uint32_t> ids_;  // the shell's action → the registration's id
};

}  // namespace

std::unique_ptr<HotKeys> makeGnomeHotKeys(ShellLink& shell, std::unique_ptr<HotKeys> x11) {
    return std::make_unique<GnomeHotKeys>(shell, std::move(x11));
}

}  // namespace ostrel::linux_desktop
