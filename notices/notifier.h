#pragma once
// The page's desktop notifications: shown through the desktop's service,
// and the actions picked on them handed back to the page.
#include "bridge/page_calls.h"
#include "bridge/page_messages.h"
#include "platform/notifications.h"

namespace ostrel {

class Notifier {
public:
    Notifier(Notifications& notifications, PageCalls& page);
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    void show(const msg::Notify& request);
    void withdraw(const std::string& id);

private:
    Notifications& notifications_;
};

}  // namespace ostrel
