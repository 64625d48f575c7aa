#include "fake/fake_shell.h"

#include <algorithm>

namespace ostrel::fake {

std::unique_ptr<StatusItem> FakeMenus::makeStatusItem(const std::string& title, const std::vector<MenuItem>& menu,
                                                      MenuChoice chosen) {
    ++trayItems;
    trayMenu = menu;
    titles.push_back(title);
    trayChosen = std::move(chosen);
    return std::make_unique<FakeStatusItem>(*this);
}

void FakeStatusItem::setTitle(const std::string& title) { menus_.titles.push_back(title); }
void FakeStatusItem::setIcon(const std::string& name) { menus_.icon = name; }
void FakeStatusItem::setSensitive(const std::string& itemTitle, bool sensitive) {
    menus_.sensitive[itemTitle] = sensitive;
}
void FakeStatusItem::setChecked(const std::string& itemTitle, bool checked) { menus_.checked[itemTitle] = checked; }

void FakeMenus::setPanelShortcuts(const std::vector<Menu>& menus, MenuChoice chosen) {
    ++shortcutSets;
    shortcuts = menus;
    shortcutChosen = std::move(chosen);
}

bool FakeMenus::choose(const std::string& title) const {
    auto it = std::find_if(trayMenu.begin(), trayMenu.end(), [&](const MenuItem& i) { return i.title == title; });
    if (it == trayMenu.end() || !trayChosen) return false;
    trayChosen(*it);
    return true;
}

bool FakeMenus::pressShortcut(const std::string& letter) const {
    for (const Menu& menu : shortcuts) {
        for (const MenuItem& item : menu.items) {
            if (item.ctrlKey == letter && shortcutChosen) {
                shortcutChosen(item);
                return true;
            }
        }
    }
    return false;
}

class FakeHotKey final : public HotKey {
public:
    FakeHotKey(FakeHotKeys& keys, int slot) : keys_(keys), slot_(slot) {}
    ~FakeHotKey() override {
        keys_.unregistered.push_back(keys_.live_.at(slot_).id);
        keys_.live_.erase(slot_);
    }

private:
    FakeHotKeys& keys_;
    int slot_;
};

std::unique_ptr<HotKey> FakeHotKeys::registerHotKey(KeyChord chord, uint32_t id) {
    if (std::find(heldElsewhere.begin(), heldElsewhere.end(), chord) != heldElsewhere.end()) return nullptr;
    registered.push_back({chord, id});
    live_.emplace(++next_, Registration{chord, id});
    return std::make_unique<FakeHotKey>(*this, next_);
}

bool FakeHotKeys::press(KeyChord chord) const {
    for (const auto& [slot, r] : live_) {
        if (r.chord == chord && handler) {
            handler(r.id);
            return true;
        }
    }
    return false;
}

std::vector<FakeHotKeys::Registration> FakeHotKeys::live() const {
    std::vector<Registration> out;
    for (const auto& [slot, r] : live_) out.push_back(r);
    return out;
}

std::optional<std::filesystem::path> FakeDialogs::chooseFolder(const std::string& title, const std::string& message) {
    choosers.emplace_back(title, message);
    return folderAnswer;
}

void FakeDialogs::alert(const std::string& message, const std::string& informative) {
    alerts.emplace_back(message, informative);
}

bool FakeDialogs::confirm(const std::string& message, const std::string&, const std::string&) {
    questions.push_back(message);
    return confirmAnswer;
}

}  // namespace ostrel::fake
