// Hot keys as shell keybindings: on Wayland no client can grab a key, and
// an X11 grab through XWayland fires only while an X11 window has focus.
#include <gdk/gdk.h>

#include <algorithm>
#include <vector>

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

// A key held through the shell while its extension runs, else through
// XWayland; it moves when the extension starts or stops.
struct Key {
    KeyChord chord;
    uint32_t id = 0;
    uint32_t action = 0;          // the shell's, while it holds the key
    std::unique_ptr<HotKey> x11;  // while XWayland holds it
};

class GnomeHotKeys final : public HotKeys {
public:
    GnomeHotKeys(ShellLink& shell, std::unique_ptr<HotKeys> x11) : shell_(shell), x11_(std::move(x11)) {
        shell_.onAccelerator([this](uint32_t action) {
            const auto it = std::find_if(keys_.begin(), keys_.end(),
                                         [action](const Key* k) { return k->action == action; });
            if (it == keys_.end()) return;
            g_debug("hot key %u pressed, through the shell", (*it)->id);
            if (handler_) handler_((*it)->id);
        });
        shell_.onAvailabilityChanged([this] {
            for (Key* key : keys_) {
                release(*key);
                if (!take(*key)) g_debug("hot key %u lost on the way to or from the shell", key->id);
            }
        });
    }
    ~GnomeHotKeys() override {
        shell_.onAccelerator(nullptr);
        shell_.onAvailabilityChanged(nullptr);
    }

    void setHandler(std::function<void(uint32_t)> pressed) override {
        handler_ = pressed;
        x11_->setHandler(std::move(pressed));
    }

    std::unique_ptr<HotKey> registerHotKey(KeyChord chord, uint32_t id) override {
        if (chord.keysym == 0 || (chord.modifiers & ~kChordMask)) return nullptr;
        auto key = std::make_unique<Key>(Key{chord, id, 0, nullptr});
        if (!take(*key)) return nullptr;
        return std::make_unique<Held>(*this, std::move(key));
    }

private:
    class Held final : public HotKey {
    public:
        Held(GnomeHotKeys& keys, std::unique_ptr<Key> key) : keys_(keys), key_(std::move(key)) {
            keys_.keys_.push_back(key_.get());
        }
        ~Held() override {
            keys_.release(*key_);
            std::erase(keys_.keys_, key_.get());
        }

    private:
        GnomeHotKeys& keys_;
        std::unique_ptr<Key> key_;
    };

    bool take(Key& key) {
        if (!shell_.available()) {
            key.x11 = x11_->registerHotKey(key.chord, key.id);
            return key.x11 != nullptr;
        }
        const std::string accelerator = acceleratorOf(key.chord);
        key.action = accelerator.empty() ? 0 : shell_.grab(accelerator);
        if (key.action == 0) {
            g_debug("the shell refused the hot key %s", accelerator.c_str());
            return false;
        }
        g_debug("hot key %u grabbed through the shell as %s", key.id, accelerator.c_str());
        return true;
    }

    // A shell that stopped let go of its keys already.
    void release(Key& key) {
        if (key.action != 0 && shell_.available()) shell_.ungrab(key.action);
        key.action = 0;
        key.x11.reset();
    }

    ShellLink& shell_;
    std::unique_ptr<HotKeys> x11_;
    std::function<void(uint32_t)> handler_;
    std::vector<Key*> keys_;  // every key registered and not yet released
};

}  // namespace

std::unique_ptr<HotKeys> makeGnomeHotKeys(ShellLink& shell, std::unique_ptr<HotKeys> x11) {
    return std::make_unique<GnomeHotKeys>(shell, std::move(x11));
}

}  // namespace ostrel::linux_desktop
