#include "app/tray.h"

#include <glib.h>
#include <glib/gi18n-lib.h>

#include <utility>

#include "base/app_identity.h"

namespace ostrel {
namespace {

MenuItem pageItem(const char* title, const char* key) { return {_(title), MenuAction::MenuCommand, key, ""}; }
MenuItem native(const char* title, MenuAction action) { return {_(title), action, std::nullopt, ""}; }
MenuItem sessionItem(const char* title, const char* key) {
    MenuItem item = pageItem(title, key);
    item.needsSession = true;
    return item;
}

constexpr const char* kLoginStartTitle = N_("Start Ostrel at login");

constexpr const char* kReadAddressesKey = "readPageAddresses";
constexpr const char* kAddressesExplained =
    N_("Ostrel reads the address of the page in front, to coach on sites. This turns on the desktop's accessibility "
       "support, which other applications also use. It stays on in later sessions.");

}  // namespace

Tray::Tray(Platform& platform, PageBridge& page, Companion& companion, const FocusEnforcer& focus, Workspace& workspace)
    : platform_(platform), page_(page), companion_(companion), focus_(focus), workspace_(workspace) {}

// The handler calls into this object, and the platform outlives it.
Tray::~Tray() {
    platform_.hotKeys().setHandler({});
    platform_.remoteControl().setHandler({});
}

std::vector<MenuItem> Tray::trayMenu() {
    return {
        pageItem(N_("Open your tavik’s card  (Ctrl+Alt+B)"), "open"),
        sessionItem(N_("✓ Current task done"), "done"),
        sessionItem(N_("☕ 5-minute tea break"), "break"),
        sessionItem(N_("End session"), "end"),
        MenuItem::separator(),
        pageItem(N_("Show / hide your tavik"), "hide"),
        pageItem(N_("Practice a block"), "practice"),
        pageItem(N_("Preview the dojo takeover"), "dojo"),
        pageItem(N_("House rules…"), "rules"),
        pageItem(N_("Your path (belts + stats)…"), "path"),
        pageItem(N_("Tidy my files / inbox report…"), "tidy"),
        MenuItem::separator(),
        native(N_("Refresh tasks from Corvant HQ"), MenuAction::RefreshHQ),
        native(N_("Choose CLAUDE folder…"), MenuAction::ChooseFolder),
        native(N_("Read page addresses (Accessibility)…"), MenuAction::AskAccessibility),
        native(N_("Reload tavik (picks up updates)"), MenuAction::ReloadPage),
        MenuItem::separator(),
        {_(kLoginStartTitle), MenuAction::ToggleLoginStart, std::nullopt, "", true},
        {_("Quit Ostrel"), MenuAction::Terminate, std::nullopt, "q"},
    };
}

std::vector<Menu> Tray::panelShortcuts() {
    return {
        {"", {{_("Quit Ostrel"), MenuAction::Terminate, std::nullopt, "q"}}},
        {_("Edit"),
         {
             {_("Undo"), MenuAction::Undo, std::nullopt, "z"},
             {_("Cut"), MenuAction::Cut, std::nullopt, "x"},
             {_("Copy"), MenuAction::Copy, std::nullopt, "c"},
             {_("Paste"), MenuAction::Paste, std::nullopt, "v"},
             {_("Select All"), MenuAction::SelectAll, std::nullopt, "a"},
         }},
    };
}

std::string Tray::title() const { return session_ ? "🐸•" : "🐸"; }

// Many trays draw no label, so the icon shows the session too.
std::string Tray::iconName() const { return session_ ? "ostrel-tray-session" : "ostrel-tray"; }

void Tray::installShortcuts() {
    platform_.menus().setPanelShortcuts(panelShortcuts(), [this](const MenuItem& item) { perform(item); });
}

void Tray::show() {
    keepReadingAddresses();
    item_ = platform_.menus().makeStatusItem(title(), trayMenu(), [this](const MenuItem& item) { perform(item); });
    showSession();
    item_->setChecked(_(kLoginStartTitle), platform_.loginStart().enabled());
}

void Tray::showSession() {
    item_->setIcon(iconName());
    for (const MenuItem& item : trayMenu()) {
        if (item.needsSession) item_->setSensitive(item.title, session_);
    }
}

void Tray::toggleLoginStart() {
    LoginStart& login = platform_.loginStart();
    if (!login.setEnabled(!login.enabled())) g_debug("the login start entry could not be changed");
    // The mark shows what is on disk, whether or not the change went through.
    if (item_) item_->setChecked(_(kLoginStartTitle), login.enabled());
}

// A press is only queued here: the page call and the focus change run on a
// later turn of the main loop, never inside the window system's callback.
void Tray::grabHotKeys() {
    platform_.hotKeys().setHandler([this](uint32_t id) { platform_.loop().post([this, id] { hotKeyPressed(id); }); });
    blockKey_ = platform_.hotKeys().registerHotKey(kBlockChord, kHotKeyBlock);
    platform_.remoteControl().setHandler([this](const std::string& action) { remoteAction(action); });
}

void Tray::remoteAction(const std::string& action) {
    if (!pageReady_) {
        heldActions_.push_back(action);
        return;
    }
    if (action == "show") {
        if (companion_.hidden()) pageCommand("hide");
    } else if (action == "block") {
        hotKeyPressed(kHotKeyBlock);
    } else if (action == "space") {
        hotKeyPressed(kHotKeySpace);
    }
}

void Tray::pageReady() {
    if (pageReady_) return;
    pageReady_ = true;
    for (const auto& action : std::exchange(heldActions_, {})) remoteAction(action);
}

void Tray::setSessionRunning(bool on) {
    session_ = on;
    if (!item_) return;
    item_->setTitle(title());
    showSession();
}

void Tray::armStrikeKey(bool on) {
    if (!on) {
        strikeKey_.reset();
    } else if (!strikeKey_) {
        strikeKey_ = platform_.hotKeys().registerHotKey(kStrikeChord, kHotKeySpace);
    }
}

void Tray::hotKeyPressed(uint32_t id) {
    if (id == kHotKeyBlock) {
        page_.call("TAVIK.hotkey", "block");
        if (!focus_.active()) companion_.takeKeyboard();
    } else if (id == kHotKeySpace && strikeKey_) {
        // A press queued after the key was released (a held key repeats) is not a second strike.
        page_.call("TAVIK.hotkey", "block");
        strikeKey_.reset();
    }
}

void Tray::perform(const MenuItem& item) {
    switch (item.action) {
        case MenuAction::MenuCommand:
            if (item.key) pageCommand(*item.key);
            break;
        case MenuAction::RefreshHQ: workspace_.refreshTasks(); break;
        case MenuAction::ChooseFolder: workspace_.chooseFolder(); break;
        case MenuAction::AskAccessibility: askToReadOtherApps(); break;
        case MenuAction::ReloadPage: page_.reload(); break;
        case MenuAction::ToggleLoginStart: toggleLoginStart(); break;
        case MenuAction::Terminate: platform_.loop().quit(); break;
        default: break;  // separators, and editing commands, which the platform carries out
    }
}

void Tray::pageCommand(const std::string& key) {
    if (key == "hide") companion_.toggleHidden();
    page_.call("TAVIK.menu", key);
    if (key == "open" || key == "rules" || key == "path") companion_.takeKeyboard();
}

// The user's yes is kept in the user settings and the switch set again at
// each start, since a screen reader's settings may turn it off in between.
void Tray::askToReadOtherApps() {
    Accessibility& access = platform_.accessibility();
    const bool wasOn = access.mayReadOtherApps(false);
    if (!wasOn) {
        if (!platform_.dialogs().confirm(_("Read the address of the page in front?"), _(kAddressesExplained),
                                         _("Turn On"))) {
            return;
        }
        if (!access.mayReadOtherApps(true)) {
            platform_.dialogs().alert(_("Accessibility support could not be turned on"),
                                      _("The desktop's accessibility bus did not answer."));
            return;
        }
    }
    platform_.settings().setUserString(kReadAddressesKey, "on");
    std::string informative = _("Ostrel reads the address of the page in front, to coach on sites.");
    const auto restart = wasOn ? std::vector<std::string>{} : access.browsersToRestart();
    if (!restart.empty()) {
        std::string browsers;
        for (size_t i = 0; i < restart.size(); ++i) {
            browsers += (i == 0 ? "" : i + 1 == restart.size() ? _(" and ") : ", ") + restart[i];
        }
        g_autofree gchar* line = g_strdup_printf(_("Restart %s to let Ostrel read its pages."), browsers.c_str());
        informative += std::string(" ") + line;
    }
    platform_.dialogs().alert(_("Page addresses are on"), informative);
}

void Tray::keepReadingAddresses() {
    if (platform_.settings().userString(kReadAddressesKey) == "on") platform_.accessibility().mayReadOtherApps(true);
}

}  // namespace ostrel
