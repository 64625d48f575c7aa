#pragma once
// The composition root of the desktop layer: the one place that looks at the
// session and chooses each facility's backend.
#include <memory>
#include <string>
#include <vector>

#include "base/file_settings.h"
#include "base/system_clock.h"
#include "platform/linux/common/session.h"
#include "platform/linux/gnome/shell_link.h"
#include "platform/linux/x11/x_connection.h"
#include "platform/platform.h"

namespace ostrel::linux_desktop {

class LinuxPlatform final : public Platform {
public:
    // The facilities of this session; X11 ones where it has none of its own.
    // The remote control is made before the one-instance check, when the app
    // makes it; otherwise here.
    explicit LinuxPlatform(Session session = Session::X11, std::unique_ptr<RemoteControl> remote = nullptr);
    Session session() const { return session_; }
    MainLoop& loop() override { return *loop_; }
    const Clock& clock() const override { return clock_; }
    Screens& screens() override { return *screens_; }
    Settings& settings() override { return settings_; }
    Desktop& desktop() override { return *desktop_; }
    HomeFolders homeFolders() const override { return xdgHomeFolders(); }
    std::unique_ptr<WebView> makeWebView(WebViewConfig config) override;
    std::unique_ptr<Panel> makePanel(WebView& content, const Rect& frame) override;
    Menus& menus() override { return *menus_; }
    HotKeys& hotKeys() override { return *hotKeys_; }
    Dialogs& dialogs() override { return *dialogs_; }
    Accessibility& accessibility() override { return *accessibility_; }
    Activity& activity() override { return *activity_; }
    BrowserTabs& browserTabs() override { return *browserTabs_; }
    Overlays& overlays() override { return *overlays_; }
    Media& media() override { return *media_; }
    Speech& speech() override { return *speech_; }
    RemoteControl& remoteControl() override { return *remote_; }
    LoginStart& loginStart() override { return *loginStart_; }
    SleepWatch& sleepWatch() override { return *sleepWatch_; }
    Notifications& notifications() override { return *notifications_; }
    DoNotDisturb& doNotDisturb() override { return *doNotDisturb_; }
    std::vector<std::string> languages() const override;
    std::string machineId() const override { return machineId_; }
    std::string setupNotice() const override;

private:
    Session session_;
    SystemClock clock_;
    std::unique_ptr<MainLoop> loop_;
    // Shared by the hot keys and the activity readers; null without X.
    std::unique_ptr<XConnection> x_;
    // GNOME's Wayland session only: Ostrel's shell extension, behind the hot keys, activity and panel.
    std::unique_ptr<ShellLink> shell_;
    std::unique_ptr<Screens> screens_;
    FileSettings settings_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<Activity> activity_;
    std::unique_ptr<BrowserTabs> browserTabs_;
    std::unique_ptr<Overlays> overlays_;
    std::unique_ptr<Media> media_;
    // Connects at once, so the first line is spoken without the daemon's start-up delay.
    std::unique_ptr<Speech> speech_;
    std::unique_ptr<RemoteControl> remote_;
    std::unique_ptr<LoginStart> loginStart_;
    std::unique_ptr<SleepWatch> sleepWatch_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<DoNotDisturb> doNotDisturb_;
    std::string machineId_;
};

}  // namespace ostrel::linux_desktop
