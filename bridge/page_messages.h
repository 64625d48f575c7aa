#pragma once
// The messages the page posts, decoded into values with their defaults
// applied, so that routing them is separate from reading them.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "platform/geometry.h"

namespace ostrel::msg {

struct Hits {
    std::vector<Rect> rects;
};
struct Save {
    Json state;
};
struct Key {};
struct Strike {
    bool on = false;
};
struct Takeover {
    bool on = false;
    bool hide = false;
};
struct Whack {
    bool on = false;
};
struct Files {
    std::string op;
    std::vector<std::string> scopes;
};
struct Open {
    std::string url;
};
struct OpenFile {
    std::string path;
};
struct TimeLog {
    Json entry;
};
struct Copy {
    std::string text;
};
struct Flash {};
struct Speak {
    std::string text;
};
struct Corner {
    std::string c;
};
struct Session {
    bool on = false;
};
struct HQDone {
    std::string id;
    std::string title;
};
struct NotificationButton {
    std::string id;
    std::string label;
};
struct Notify {
    std::string id;
    std::string title;
    std::string body;
    std::vector<NotificationButton> actions;
};
struct WithdrawNotification {
    std::string id;
};
struct DoNotDisturb {
    bool on = false;
};
struct BreakScreen {
    bool on = false;
};
struct Ready {};
// "due" in ms on the monotonic clock; none when nothing is due.
struct Rest {
    bool quiet = false;
    std::optional<double> due;
};
struct Away {
    std::optional<double> due;
};

}  // namespace ostrel::msg

namespace ostrel {

using PageMessage = std::variant<msg::Hits, msg::Save, msg::Key, msg::Strike, msg::Takeover, msg::Whack, msg::Files,
                                 msg::Open, msg::OpenFile, msg::TimeLog, msg::Copy, msg::Flash, msg::Speak, msg::Corner,
                                 msg::Session, msg::HQDone, msg::Notify, msg::WithdrawNotification, msg::DoNotDisturb,
                                 msg::BreakScreen, msg::Ready, msg::Rest, msg::Away>;

// Decodes one message body: none when it is not a JSON object with a text
// "t" naming a known type, or a required field is missing or mistyped.
// The message, or none; `type` gets its "t" whenever the body has one, for the log.
std::optional<PageMessage> decodePageMessage(std::string_view body, std::string* type = nullptr);

}  // namespace ostrel
