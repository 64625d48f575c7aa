#include "notices/notifier.h"

namespace ostrel {

Notifier::Notifier(Notifications& notifications, PageCalls& page) : notifications_(notifications) {
    notifications_.onAction([&page](const std::string& id, const std::string& action) {
        page.call("TAVIK.notificationAction", Json{{"id", id}, {"action", action}});
    });
}

Notifier::~Notifier() { notifications_.onAction(nullptr); }

void Notifier::show(const msg::Notify& request) {
    Notification n{request.id, request.title, request.body, {}};
    for (const auto& button : request.actions) n.actions.push_back({button.id, button.label});
    notifications_.show(n);
}

void Notifier::withdraw(const std::string& id) { notifications_.withdraw(id); }

}  // namespace ostrel
