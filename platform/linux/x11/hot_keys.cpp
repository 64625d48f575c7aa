// System-wide hot keys as passive key grabs on the root window, made on the
// app's private X connection so GDK never sees the grabbed keys.
#include <X11/keysym.h>

#include <optional>
#include <vector>

#include "platform/linux/x11/x11.h"

namespace ostrel::linux_desktop {
namespace {

// The chord's modifiers are X masks already; only these four make a chord,
// so Caps Lock, Num Lock and the rest never stop a press from matching.
constexpr unsigned kChordMask = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;
static_assert(kControlMask == ControlMask && kAltMask == Mod1Mask && kShiftMask == ShiftMask && kSuperMask == Mod4Mask);

// The modifier bit Num Lock sits on in the current mapping; 0 when it has none.
unsigned numLockMask(Display* display) {
    XPtr<XModifierKeymap> map(XGetModifierMapping(display));
    if (!map) return 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (!numLock) return 0;
    for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock) return 1u << mod;
        }
    }
    return 0;
}

class XHotKeys;

class XHotKey final : public HotKey {
public:
    XHotKey(XHotKeys& owner, int slot) : owner_(owner), slot_(slot) {}
    ~XHotKey() override;

private:
    XHotKeys& owner_;
    int slot_;
};

class XHotKeys final : public HotKeys {
public:
    explicit XHotKeys(XConnection* x) : x_(x) {
        if (x_) listener_ = x_->listen([this](XEvent& e) { onEvent(e); });
    }
    ~XHotKeys() override {
        if (x_) x_->unlisten(listener_);
    }

    void setHandler(std::function<void(uint32_t)> pressed) override { handler_ = std::move(pressed); }

    std::unique_ptr<HotKey> registerHotKey(KeyChord chord, uint32_t id) override {
        if (!x_ || chord.keysym == 0 || (chord.modifiers & ~kChordMask)) return nullptr;
        Grab grab{KeySym(chord.keysym), chord.modifiers, id, 0};
        if (!this->grab(grab)) return nullptr;
        grabs_.emplace(++next_, grab);
        return std::make_unique<XHotKey>(*this, next_);
    }

    void release(int slot) {
        auto it = grabs_.find(slot);
        if (it == grabs_.end()) return;
        ungrab(it->second);
        grabs_.erase(it);
        XFlush(x_->display());
    }

private:
    struct Grab {
        KeySym keysym;
        unsigned modifiers;
        uint32_t id;
        KeyCode keycode;                   // in the current keyboard mapping; 0 while not grabbed
        std::vector<unsigned> locks = {};  // the lock variants grabbed, as the mapping stood then
    };

    // Every combination of Caps Lock and Num Lock, so the key works whatever the lights say.
    std::vector<unsigned> lockVariants() const {
        const unsigned num = numLockMask(x_->display());
        std::vector<unsigned> out{0, LockMask};
        if (num) out.insert(out.end(), {num, num | LockMask});
        return out;
    }

    // A combination another client holds fails with BadAccess, reported
    // only once the server has answered, so the grab is synced here.
    bool grab(Grab& grab) {
        const KeyCode keycode = XKeysymToKeycode(x_->display(), grab.keysym);
        if (!keycode) return false;
        XErrorTrap trap(*x_);
        grab.keycode = keycode;
        grab.locks = lockVariants();
        for (unsigned lock : grab.locks) {
            XGrabKey(x_->display(), keycode, grab.modifiers | lock, x_->root(), False, GrabModeAsync, GrabModeAsync);
        }
        if (int error = trap.sync()) {
            g_debug("hot key %u not available (X error %d)", grab.id, error);
            ungrab(grab);
            return false;
        }
        g_debug("hot key %u grabbed", grab.id);
        return true;
    }

    void ungrab(Grab& grab) {
        if (!grab.keycode) return;
        XErrorTrap trap(*x_);
        for (unsigned lock : grab.locks) XUngrabKey(x_->display(), grab.keycode, grab.modifiers | lock, x_->root());
        grab.keycode = 0;
    }

    void onEvent(XEvent& event) {
        if (event.type == MappingNotify) {
            remap(event.xmapping);
        } else if (event.type == KeyPress) {
            pressed(event.xkey);
        }
    }

    void pressed(const XKeyEvent& key) {
        const unsigned mods = key.state & kChordMask;
        for (const auto& [slot, grab] : grabs_) {
            if (grab.keycode == key.keycode && grab.modifiers == mods) {
                g_debug("hot key %u pressed", grab.id);
                if (handler_) handler_(grab.id);
                return;
            }
        }
    }

    // A new keyboard layout can move the keys: grab them again where they are now.
    void remap(XMappingEvent& mapping) {
        if (mapping.request != MappingKeyboard && mapping.request != MappingModifier) return;
        for (auto& [slot, grab] : grabs_) ungrab(grab);
        XRefreshKeyboardMapping(&mapping);
        for (auto& [slot, grab] : grabs_) this->grab(grab);
    }

    XConnection* x_;
    int listener_ = 0;
    std::function<void(uint32_t)> handler_;
    std::map<int, Grab> grabs_;
    int next_ = 0;
};

XHotKey::~XHotKey() { owner_.release(slot_); }

}  // namespace

std::unique_ptr<HotKeys> makeHotKeys(XConnection* x) { return std::make_unique<XHotKeys>(x); }

}  // namespace ostrel::linux_desktop
