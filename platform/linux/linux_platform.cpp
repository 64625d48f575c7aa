#include "platform/linux/linux_platform.h"

#include "base/machine_id.h"
#include "platform/linux/gnome/gnome.h"
#include "platform/linux/kde/kde.h"
#include "platform/linux/layer_shell/layer_shell.h"
#include "platform/linux/wlroots/wlroots.h"
#include "platform/linux/x11/x11.h"

namespace ostrel::linux_desktop {
namespace {

bool layerShell(Session session) {
    return (session == Session::KdeWayland || session == Session::WlrootsWayland) && layerShellAvailable();
}

std::unique_ptr<HotKeys> hotKeysFor(Session session, XConnection* x) {
    if (session == Session::KdeWayland) return makeKdeHotKeys();
    return makeHotKeys(x);
}

std::unique_ptr<Activity> activityFor(Session session, XConnection* x, const std::filesystem::path& resources) {
    std::unique_ptr<Activity> own;
    if (session == Session::KdeWayland) own = makeKwinActivity(resources / "kwin");
    if (session == Session::WlrootsWayland) own = makeWlrootsActivity();
    if (own) return own;
    // Where the compositor cannot be asked, the X11 reader without a
    // connection, which reads nothing: XWayland sees only its own windows and
    // would name the wrong one in front.
    const bool wayland = session == Session::KdeWayland || session == Session::WlrootsWayland;
    return makeActivity(wayland ? nullptr : x);
}

}  // namespace

LinuxPlatform::LinuxPlatform(Session session, std::unique_ptr<RemoteControl> remote)
    : session_(session),
      loop_(linux_desktop::makeMainLoop()),
      x_(XConnection::open()),
      screens_(linux_desktop::makeScreens()),
      settings_(settingsPaths()),
      desktop_(linux_desktop::makeDesktop()),
      menus_(linux_desktop::makeMenus(settings_.resourcePath() / "icons")),
      hotKeys_(hotKeysFor(session, x_.get())),
      dialogs_(linux_desktop::makeDialogs()),
      accessibility_(linux_desktop::makeAccessibility(session)),
      activity_(activityFor(session, x_.get(), settings_.resourcePath())),
      browserTabs_(linux_desktop::makeBrowserTabs()),
      overlays_(layerShell(session) ? makeLayerShellOverlays() : linux_desktop::makeOverlays()),
      media_(linux_desktop::makeMedia()),
      speech_(linux_desktop::makeSpeech()),
      remote_(remote ? std::move(remote) : linux_desktop::makeRemoteControl()),
      loginStart_(linux_desktop::makeLoginStart()),
      sleepWatch_(linux_desktop::makeSleepWatch()),
      notifications_(linux_desktop::makeNotifications()),
      doNotDisturb_(linux_desktop::makeDoNotDisturb()),
      machineId_(appMachineId({"/etc/machine-id", "/var/lib/dbus/machine-id"}, settings_.dataPath() / "machine-id")) {
    if (session_ == Session::GnomeWayland) {
        shell_ = std::make_unique<ShellLink>();
        if (!shell_->available()) g_message("%s", shell_->setupNotice().c_str());
        hotKeys_ = makeGnomeHotKeys(*shell_, std::move(hotKeys_));
        activity_ = makeGnomeActivity(*shell_, std::move(activity_));
    }
}

// Asked when the page first loads: by then a shell that was still starting has its extension running.
std::string LinuxPlatform::setupNotice() const { return shell_ ? shell_->setupNotice() : ""; }

std::vector<std::string> LinuxPlatform::languages() const {
    std::vector<std::string> names;
    for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
    return names;
}

std::unique_ptr<WebView> LinuxPlatform::makeWebView(WebViewConfig config) {
    return linux_desktop::makeWebView(std::move(config));
}

std::unique_ptr<Panel> LinuxPlatform::makePanel(WebView& content, const Rect& frame) {
    std::unique_ptr<Panel> panel;
    if (layerShell(session_)) {
        panel = makeLayerShellPanel(widgetOf(content), frame);
    } else if (shell_) {
        panel = makeGnomePanel(*shell_, widgetOf(content), frame);
    } else {
        panel = linux_desktop::makePanel(widgetOf(content), frame);
    }
    attachShortcuts(*menus_, widgetOf(content));
    return panel;
}

}  // namespace ostrel::linux_desktop
