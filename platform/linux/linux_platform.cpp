#include "platform/linux/linux.h"

namespace ostrel::linux_desktop {

LinuxPlatform::LinuxPlatform()
    : loop_(linux_desktop::makeMainLoop()),
      x_(XConnection::open()),
      screens_(linux_desktop::makeScreens()),
      settings_(settingsPaths()),
      workspace_(linux_desktop::makeSharedWorkspace()) {}

std::unique_ptr<WebView> LinuxPlatform::makeWebView(WebViewConfig config) {
    return linux_desktop::makeWebView(std::move(config));
}

std::unique_ptr<Panel> LinuxPlatform::makePanel(WebView& content, const Rect& frame) {
    return linux_desktop::makePanel(widgetOf(content), frame);
}

}  // namespace ostrel::linux_desktop
