/*
 * Connects the subsystems with the page in both directions. Calls go out through page_, which many
 * subsystems share by reference, and messages come back to handle(), which start() gives to the
 * view. Each load reads the globals listed in the constructor. Once the page reports that it is
 * ready, handle() first releases the held calls, then lets the workspace, the sampler and the keys
 * respond.
 */
#include "app/app.h"

#include <glib.h>

#include <algorithm>

#include "base/overloaded.h"

namespace ostrel {

// Members are built in the order the class declares them, whatever the order here, and destroyed
// in reverse. A subsystem handed to another by reference must therefore be declared before it:
// page_ before workspace_, workspace_ before timeLog_, focus_ before sampler_. Then it exists
// first and outlives its user.
App::App(Platform& platform)
    : platform_(platform),
      companion_(platform.screens(),
                 [&platform](WebView& content, const Rect& frame) { return platform.makePanel(content, frame); }),
      // The globals are read at each load, long after every subsystem exists.
      page_([&platform](WebViewConfig config) { return platform.makeWebView(std::move(config)); }, platform.loop(),
            platform.clock(), platform.settings(), platform.desktop(),
            {
                {"TAVIK_HQ", [this] { return std::optional(workspace_.hqDigestJson()); }},
                {"TAVIK_TIME", [this] { return std::optional(timeLog_.configJson()); }},
                {"TAVIK_NOTICE", [this] { return noticeJson(); }},
                {"TAVIK_DO_NOT_DISTURB", [this] { return writeJson(quiet_.availability()); }},
                {"TAVIK_LOCALE", [this] { return writeJson(pageLocale().tag); }},
                {"TAVIK_CATALOG", [this] { return writeJson(pageLocale().catalog); }},
            }),
      workspace_(platform.loop(), platform.clock(), platform.settings(), platform.dialogs(), page_),
      timeLog_(platform.loop(), platform.clock(), platform.settings(), platform.machineId(), workspace_, page_),
      focus_(platform.loop(), platform.screens(), platform.overlays(), platform.media(), platform.speech(),
             platform.activity(), companion_),
      sampler_(platform.loop(), platform.clock(), platform.activity(), platform.browserTabs(), page_, focus_),
      tidy_(platform.loop(), platform.clock(), platform.desktop(), platform.homeFolders(), platform.machineId(),
            workspace_, page_),
      addresses_(platform.accessibility(), platform.dialogs(), platform.settings()),
      trayMenu_(platform.loop(), platform.menus(), platform.loginStart(), page_, companion_, workspace_, addresses_),
      keys_(platform.loop(), platform.hotKeys(), platform.remoteControl(), page_, companion_, focus_),
      notifier_(platform.notifications(), page_),
      quiet_(platform.doNotDisturb(), platform.settings()) {
    // A page that is already running read TAVIK_TIME at its load, so a newly chosen folder has the
    // time configuration sent again. It is JSON text already, hence callWithWritten() and not
    // call().
    workspace_.onFolderChosen([this] { page_.callWithWritten("TAVIK.time", timeLog_.configJson()); });
}

// Beside the page that loads, which carries its own catalogs; read at each
// load, so a catalog installed while Ostrel runs comes with the next one.
PageLocale App::pageLocale() const {
    const auto page = PageBridge::findPage(platform_.settings());
    // Without a page, the resource folder stands in for the page's own. The ostrel:: is needed,
    // since the member of the same name hides the free function. TAVIK_LOCALE and TAVIK_CATALOG
    // each come through here, so the page is looked up for both.
    return ostrel::pageLocale(platform_.languages(), page ? page->parent_path() : platform_.settings().resourcePath());
}

// Given to the first load only: a notice read once is enough.
std::optional<std::string> App::noticeJson() {
    if (noticeGiven_) return std::nullopt;
    // Set before the notice is read, so the first load uses up the turn even when the notice is
    // empty.
    noticeGiven_ = true;
    const std::string notice = platform_.setupNotice();
    if (notice.empty()) return std::nullopt;
    return Json(notice).dump();
}

void App::start() {
    trayMenu_.installShortcuts();
    // The view gets its message handler before it is shown and loaded, so the page's first message
    // already has a receiver.
    page_.createView([this](const PageMessage& message) { handle(message); });
    companion_.show(*page_.view());
    companion_.observePresence([this](PanelPresence) { tellPresence(); });
    page_.load();
    // Before the sampler starts, so that accessibility has been asked for again by the first tick.
    addresses_.keepOn();
    trayMenu_.show();
    keys_.grab();
    sampler_.start();
    platform_.sleepWatch().observe([this](bool asleep) {
        // The page hears of the wake before any new sample. pageStarted() then forgets the last
        // delivered sample and ends a rest; a resting sampler could otherwise stay silent until
        // its next check, up to 30 seconds later.
        page_.call("TAVIK.sleep", Json{{"asleep", asleep}});
        // Whether the user is back after a wake is the next sample's to say.
        if (!asleep) sampler_.pageStarted();
    });
    companion_.startTracking();
    workspace_.start();
}

// The page holds the coach's nudges while the user is in the panel.
void App::tellPresence() {
    // Read afresh and not taken from the observer's argument, because handle() also calls this
    // when no change has been reported.
    const PanelPresence p = companion_.presence();
    page_.call("TAVIK.inPanel", Json{{"pointer", p.pointer}, {"keyboard", p.keyboard}});
}

namespace {

std::optional<milliseconds> dueTime(std::optional<double> due) {
    // A page's clock reading is a number; a wild one is clamped, not undefined.
    if (!due) return std::nullopt;
    return milliseconds(static_cast<long long>(std::clamp(*due, 0.0, 1e15)));
}

}  // namespace

// There is one handler per message type and no catch-all, so a type added to PageMessage stops the
// build until it is handled here.
void App::handle(const PageMessage& message) {
    std::visit(Overloaded{
                   [this](const msg::Hits& m) { companion_.setHits(m.rects); },
                   [this](const msg::Save& m) { page_.saveState(m.state); },
                   [this](const msg::Key&) { companion_.takeKeyboard(); },
                   [this](const msg::Strike& m) { keys_.armStrikeKey(m.on); },
                   [this](const msg::Takeover& m) { focus_.setTakeover(m.on, m.hide, sampler_.lastForeignApp()); },
                   [this](const msg::Whack& m) { focus_.setWhack(m.on); },
                   [this](const msg::Files& m) { tidy_.request(m.op, m.scopes); },
                   [this](const msg::Open& m) { page_.openAddress(m.url); },
                   [this](const msg::OpenFile& m) { tidy_.openReport(m.path); },
                   [this](const msg::TimeLog& m) { timeLog_.append(m.entry); },
                   [this](const msg::Copy& m) { platform_.desktop().copyToClipboard(m.text); },
                   [this](const msg::Flash&) { focus_.flashScreens(); },
                   [this](const msg::Speak& m) { focus_.say(m.text); },
                   [this](const msg::Corner& m) { companion_.setCorner(m.c); },
                   [this](const msg::Session& m) { trayMenu_.setSessionRunning(m.on); },
                   [this](const msg::HQDone& m) { timeLog_.noteDone(workspace_.doneNote(m.id, m.title)); },
                   [this](const msg::Notify& m) { notifier_.show(m); },
                   [this](const msg::WithdrawNotification& m) { notifier_.withdraw(m.id); },
                   [this](const msg::DoNotDisturb& m) { quiet_.set(m.on); },
                   [this](const msg::BreakScreen& m) { focus_.setBreakScreen(m.on); },
                   [this](const msg::Rest& m) {
                       page_.rested({m.quiet, dueTime(m.due)});
                   },
                   [this](const msg::Away& m) { page_.agreedToGoAway(dueTime(m.due)); },
                   [this](const msg::Ready&) {
                       // A reloaded page reports in again, so the steps below must bear repeating.
                       g_debug("page ready");
                       // First the calls held while the page was away, then the answers to "ready".
                       page_.pageReady();
                       workspace_.pageReady();
                       // A resting sampler posts its sample to the loop, so it goes out after this
                       // handler has returned; a ticking one sends at its next tick, even if
                       // nothing has changed.
                       sampler_.pageStarted();
                       keys_.pageReady();
                       // A page starts with the user out of the panel.
                       if (companion_.presence() != PanelPresence{}) tellPresence();
                   },
               },
               message);
}

}  // namespace ostrel
