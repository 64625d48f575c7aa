/*
 * Turns the JSON text of a page's message into one typed PageMessage, or none when it cannot be
 * used. decodePageMessage parses the text, takes the type from "t" and hands the whole object to
 * the decoder listed under that name. The decoders pick out their fields with the small helpers
 * above the table: a missing required field refuses the message, a missing optional one gets a
 * default. Nothing is carried out here; the caller gets the value and acts on it.
 */
#include "bridge/page_messages.h"

#include <functional>
#include <unordered_map>

namespace ostrel {
namespace {

using Decoder = std::function<std::optional<PageMessage>(const Json&)>;

// Any inner list that is not all numbers spoils the whole message; lists of
// another length than four are only skipped.
std::optional<std::vector<Rect>> rects(const Json& m) {
    const Json* v = member(m, "rects");
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<Rect> out;
    // For example, [[1,2,3,4],[5,6]] gives one rectangle, while [[1,2,3,4],["x"]] gives none at
    // all. An empty outer list is a valid answer with no rectangles, which is not the same as a
    // refused message.
    for (const auto& inner : *v) {
        if (!inner.is_array()) return std::nullopt;
        for (const auto& n : inner) {
            if (!n.is_number()) return std::nullopt;
        }
        if (inner.size() == 4) {
            out.push_back({inner[0].get<double>(), inner[1].get<double>(), inner[2].get<double>(),
                           inner[3].get<double>()});
        }
    }
    return out;
}

// A button without a text id and label is skipped, not the notification:
// the notice matters more than one of its buttons.
std::vector<msg::NotificationButton> buttons(const Json& m) {
    // A missing list and one with no usable button look alike to the caller: both come back empty.
    // Buttons keep the page's order, and repeated ids are not merged.
    std::vector<msg::NotificationButton> out;
    const Json* v = member(m, "actions");
    if (!v || !v->is_array()) return out;
    for (const auto& item : *v) {
        if (!item.is_object()) continue;
        auto id = textMember(item, "id");
        auto label = textMember(item, "label");
        if (id && label) out.push_back({*id, *label});
    }
    return out;
}

// Anything but a number is nothing due.
std::optional<double> due(const Json& m) {
    const Json* v = member(m, "due");
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// For the types whose only field is a required text.
template <typename T>
std::optional<PageMessage> withText(const Json& m, const char* key) {
    // T has to be a type that PageMessage can hold and that is built from one text, since the
    // return converts it.
    auto value = textMember(m, key);
    if (!value) return std::nullopt;
    return T{*value};
}

// Built on the first call and kept for the rest of the run. The keys are views, so they must point
// at text that lasts as long as the table, as the literals here do. A new message type needs a row
// here, or its messages are refused as unknown.
const std::unordered_map<std::string_view, Decoder>& decoders() {
    static const std::unordered_map<std::string_view, Decoder> table{
        {"hits",
         [](const Json& m) {
             auto r = rects(m);
             return r ? std::optional<PageMessage>(msg::Hits{*r}) : std::nullopt;
         }},
        {"save",
         [](const Json& m) {
             // The kind of value is not checked here, unlike "timelog" below, which insists on an
             // object.
             const Json* state = member(m, "state");
             return state ? std::optional<PageMessage>(msg::Save{*state}) : std::nullopt;
         }},
        {"key", [](const Json&) { return std::optional<PageMessage>(msg::Key{}); }},
        {"strike", [](const Json& m) { return std::optional<PageMessage>(msg::Strike{flagMember(m, "on")}); }},
        {"takeover",
         [](const Json& m) {
             return std::optional<PageMessage>(msg::Takeover{flagMember(m, "on"), flagMember(m, "hide")});
         }},
        {"whack", [](const Json& m) { return std::optional<PageMessage>(msg::Whack{flagMember(m, "on")}); }},
        {"files",
         [](const Json& m) {
             // Without its fields this is a plan over the desktop and downloads. The words
             // themselves are not checked here, so an unknown op or scope reaches the receiver as
             // sent.
             return std::optional<PageMessage>(msg::Files{
                 textMember(m, "op").value_or("plan"),
                 textsMember(m, "scopes").value_or(std::vector<std::string>{"desktop", "downloads"})});
         }},
        {"open", [](const Json& m) { return withText<msg::Open>(m, "url"); }},
        {"openfile", [](const Json& m) { return withText<msg::OpenFile>(m, "path"); }},
        {"timelog",
         [](const Json& m) {
             const Json* entry = member(m, "entry");
             return entry && entry->is_object() ? std::optional<PageMessage>(msg::TimeLog{*entry}) : std::nullopt;
         }},
        {"copy", [](const Json& m) { return withText<msg::Copy>(m, "text"); }},
        {"flash", [](const Json&) { return std::optional<PageMessage>(msg::Flash{}); }},
        {"speak", [](const Json& m) { return withText<msg::Speak>(m, "text"); }},
        {"corner", [](const Json& m) { return withText<msg::Corner>(m, "c"); }},
        {"session", [](const Json& m) { return std::optional<PageMessage>(msg::Session{flagMember(m, "on")}); }},
        {"hqdone",
         [](const Json& m) {
             auto id = textMember(m, "id");
             // An empty optional is spelled out instead of nullopt because the lambda's return
             // type is deduced, and both returns must have the same type.
             if (!id) return std::optional<PageMessage>();
             return std::optional<PageMessage>(msg::HQDone{*id, textMember(m, "title").value_or("")});
         }},
        {"notify",
         [](const Json& m) {
             auto id = textMember(m, "id");
             auto title = textMember(m, "title");
             // Without an id or a title the notification is refused; a missing body becomes an
             // empty text, and bad buttons are dropped.
             if (!id || !title) return std::optional<PageMessage>();
             return std::optional<PageMessage>(msg::Notify{*id, *title, textMember(m, "body").value_or(""),
                                                           buttons(m)});
         }},
        {"withdrawNotification", [](const Json& m) { return withText<msg::WithdrawNotification>(m, "id"); }},
        {"doNotDisturb",
         [](const Json& m) { return std::optional<PageMessage>(msg::DoNotDisturb{flagMember(m, "on")}); }},
        {"breakScreen",
         [](const Json& m) { return std::optional<PageMessage>(msg::BreakScreen{flagMember(m, "on")}); }},
        {"ready", [](const Json&) { return std::optional<PageMessage>(msg::Ready{}); }},
        {"rest",
         [](const Json& m) {
             // A "due" that is missing or not a number does not refuse the message: it arrives
             // with nothing due.
             return std::optional<PageMessage>(msg::Rest{flagMember(m, "quiet"), due(m)});
         }},
        {"away", [](const Json& m) { return std::optional<PageMessage>(msg::Away{due(m)}); }},
    };
    return table;
}

}  // namespace

std::optional<PageMessage> decodePageMessage(std::string_view body, std::string* typeOut) {
    auto m = readJson(body);
    if (!m || !m->is_object()) return std::nullopt;
    auto type = textMember(*m, "t");
    if (!type) return std::nullopt;
    // Set before the lookup, so the caller learns the name even when the type is unknown or its
    // fields are refused. When the body is not an object or has no text "t", it is left untouched.
    if (typeOut) *typeOut = *type;
    auto row = decoders().find(*type);
    if (row == decoders().end()) return std::nullopt;
    return row->second(*m);
}

}  // namespace ostrel
