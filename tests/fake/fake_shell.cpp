#include "fake/fake_shell.h"

#include <algorithm>

namespace ostrel::fake {

std::unique_ptr<StatusItem> FakeMenus::makeStatusItem(const std::string& title, const std::vector<MenuItem>& menu,
                                                      MenuChoice chosen) {
    ++statusItems;
    statusMenu = menu;
    titles.push_back(title);
    statusChosen = std::move(chosen);
    return std::make_unique<FakeStatusItem>(titles);
}

void FakeMenus::setMainMenu(const std::vector<Menu>& menus, MenuChoice chosen) {
    ++mainMenus;
    mainMenu = menus;
    mainChosen = std::move(chosen);
}

bool FakeMenus::choose(const std::string& title) const {
    auto it = std::find_if(statusMenu.begin(), statusMenu.end(), [&](const MenuItem& i) { return i.title == title; });
    if (it == statusMenu.end() || !statusChosen) return false;
    statusChosen(*it);
    return true;
}

bool FakeMenus::pressShortcut(const std::string& letter) const {
    for (const Menu& menu : mainMenu) {
        for (const MenuItem& item : menu.items) {
            if (item.keyEquivalent == letter && mainChosen) {
                mainChosen(item);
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

std::unique_ptr<HotKey> FakeHotKeys::registerHotKey(uint32_t keyCode, uint32_t modifiers, uint32_t id) {
    if (std::find(heldElsewhere.begin(), heldElsewhere.end(), std::pair{keyCode, modifiers}) != heldElsewhere.end())
        return nullptr;
    registered.push_back({keyCode, modifiers, id});
    live_.emplace(++next_, Registration{keyCode, modifiers, id});
    return std::make_unique<FakeHotKey>(*this, next_);
}

bool FakeHotKeys::press(uint32_t keyCode, uint32_t modifiers) const {
    for (const auto& [slot, r] : live_) {
        if (r.keyCode == keyCode && r.modifiers == modifiers && handler) {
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

}  // namespace ostrel::fake
