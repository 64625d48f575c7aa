// The host's side of page/protocol.json: the decoder knows every message type
// the table lists, with the same fields, the same required ones and the same
// defaults. The page's side reads the same table in page/tests.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include "bridge/page_messages.h"

namespace ostrel {
namespace {

// Inherits from each lambda and pulls their call operators into one overload set, from which
// std::visit picks by the alternative's type. With no deduction guide, writing Overloaded{...}
// relies on C++20 deducing the arguments of an aggregate.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// A decoded message as its type and its fields, named as in the table.
struct Decoded {
    std::string type;
    // An object keyed by field name, empty for a type without fields.
    Json fields;
};

// Each alternative is spelled out by hand. A new message type stops the build until it is added,
// but a new field of an existing type does not: it has to be added here too, or expectDecodes
// reports it as missing once the table lists it.
Decoded decoded(const PageMessage& message) {
    auto rects = [](const std::vector<Rect>& rs) {
        Json out = Json::array();
        for (const Rect& r : rs) out.push_back({r.x, r.y, r.width, r.height});
        return out;
    };
    auto none = Json::object();
    return std::visit(
        Overloaded{
            [&](const msg::Hits& m) {
                // Both levels of inner braces are needed to get an object. With one level, a name
                // and its value would become a list of two elements.
                return Decoded{"hits", {{"rects", rects(m.rects)}}};
            },
            [&](const msg::Save& m) {
                return Decoded{"save", {{"state", m.state}}};
            },
            [&](const msg::Key&) {
                return Decoded{"key", none};
            },
            [&](const msg::Strike& m) {
                return Decoded{"strike", {{"on", m.on}}};
            },
            [&](const msg::Takeover& m) {
                return Decoded{"takeover", {{"on", m.on}, {"hide", m.hide}}};
            },
            [&](const msg::Whack& m) {
                return Decoded{"whack", {{"on", m.on}}};
            },
            [&](const msg::Files& m) {
                return Decoded{"files", {{"op", m.op}, {"scopes", m.scopes}}};
            },
            [&](const msg::Open& m) {
                return Decoded{"open", {{"url", m.url}}};
            },
            [&](const msg::OpenFile& m) {
                return Decoded{"openfile", {{"path", m.path}}};
            },
            [&](const msg::TimeLog& m) {
                return Decoded{"timelog", {{"entry", m.entry}}};
            },
            [&](const msg::Copy& m) {
                return Decoded{"copy", {{"text", m.text}}};
            },
            [&](const msg::Flash&) {
                return Decoded{"flash", none};
            },
            [&](const msg::Speak& m) {
                return Decoded{"speak", {{"text", m.text}}};
            },
            [&](const msg::Corner& m) {
                return Decoded{"corner", {{"c", m.c}}};
            },
            [&](const msg::Session& m) {
                return Decoded{"session", {{"on", m.on}}};
            },
            [&](const msg::HQDone& m) {
                return Decoded{"hqdone", {{"id", m.id}, {"title", m.title}}};
            },
            [&](const msg::Notify& m) {
                Json actions = Json::array();
                // Two name and value pairs make one object for each button.
                for (const auto& a : m.actions) actions.push_back({{"id", a.id}, {"label", a.label}});
                return Decoded{"notify", {{"id", m.id}, {"title", m.title}, {"body", m.body}, {"actions", actions}}};
            },
            [&](const msg::WithdrawNotification& m) {
                return Decoded{"withdrawNotification", {{"id", m.id}}};
            },
            [&](const msg::DoNotDisturb& m) {
                return Decoded{"doNotDisturb", {{"on", m.on}}};
            },
            [&](const msg::BreakScreen& m) {
                return Decoded{"breakScreen", {{"on", m.on}}};
            },
            [&](const msg::Ready&) {
                return Decoded{"ready", none};
            },
            [&](const msg::Rest& m) {
                // The due key stays, with null, when no time is set, so expectDecodes still finds
                // and counts the field.
                return Decoded{"rest", {{"quiet", m.quiet}, {"due", m.due ? Json(*m.due) : Json()}}};
            },
            [&](const msg::Away& m) {
                return Decoded{"away", {{"due", m.due ? Json(*m.due) : Json()}}};
            },
        },
        message);
}

// A field that does not say so is optional. The argument must be a JSON object, as value throws on
// other types.
bool required(const Json& field) { return field.value("required", false); }

// Reads the table again before each test and keeps its rows by type name, each with an example
// body and a description of the fields. The tests loop over these rows, so a type added to the
// table is covered without new test code.
class PageProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        // The build has to define the macro with the path. A file that does not open gives an
        // empty text, which is left to the check on the parsed table.
        std::ifstream in(OSTREL_PROTOCOL_TABLE);
        std::stringstream text;
        text << in.rdbuf();
        auto table = readJson(text.str());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // messages without checking it again.
        ASSERT_TRUE(table && table->is_object()) << "cannot read " << OSTREL_PROTOCOL_TABLE;
        ASSERT_TRUE(table->contains("messages") && (*table)["messages"].is_object());
        messages = (*table)["messages"];
        // With an empty table, the tests that only loop over its rows would pass without checking
        // anything.
        ASSERT_FALSE(messages.empty());
    }

    // The example of `type` from the table, without the fields for which `leaveOut` holds.
    template <class Pred>
    Json exampleWithout(const std::string& type, Pred leaveOut) const {
        // On a const Json the index operator cannot insert a missing key, so the type must be in
        // the table. The callers take it from their loop over messages.
        const Json& row = messages[type];
        // A copy, so that erasing fields leaves the table's own example whole for the next use.
        Json body = row["example"];
        for (const auto& [name, field] : row["fields"].items())
            if (leaveOut(name, field)) body.erase(name);
        return body;
    }

    // Decodes `body`, which must succeed as a message of `type` with exactly `fields`.
    static void expectDecodes(const std::string& type, const Json& body, const Json& fields) {
        const std::string text = body.dump();
        auto message = decodePageMessage(text);
        // Fatal because the next line reads the message. It leaves only this helper, so the
        // calling test goes on with its next type.
        ASSERT_TRUE(message) << text;
        const Decoded got = decoded(*message);
        EXPECT_EQ(got.type, type) << text;
        // The loop below finds missing and wrong fields but not surplus ones. Equal counts
        // together with that loop show that both sides have the same names.
        EXPECT_EQ(got.fields.size(), fields.size()) << text << " decoded as " << got.fields.dump();
        for (const auto& [name, value] : fields.items()) {
            auto it = got.fields.find(name);
            if (it == got.fields.end()) {
                ADD_FAILURE() << text << ": no field " << name;
            } else {
                // JSON numbers compare by value, so a 10 in the table matches a decoded 10.0.
                EXPECT_EQ(*it, value) << text << ": field " << name;
            }
        }
    }

    Json messages;
};

// Collects the variant index each example decodes to and compares the number of distinct ones with
// the size of the variant. An alternative that no row reaches makes the set too small, and two
// rows landing on the same alternative count once.
TEST_F(PageProtocol, TheTableListsEveryTypeTheDecoderKnows) {
    std::set<size_t> alternatives;
    for (const auto& [type, row] : messages.items()) {
        auto message = decodePageMessage(row["example"].dump());
        ASSERT_TRUE(message) << type;
        EXPECT_EQ(decoded(*message).type, type);
        alternatives.insert(message->index());
    }
    EXPECT_EQ(alternatives.size(), std::variant_size_v<PageMessage>);
}

// The expected fields are the example without its t. An example must therefore name its type's
// optional fields as well, or the decoded message has more fields than expected.
TEST_F(PageProtocol, ExamplesDecodeToTheirOwnFields) {
    for (const auto& [type, row] : messages.items()) {
        Json fields = row["example"];
        fields.erase("t");
        expectDecodes(type, row["example"], fields);
    }
}

// Sends nothing but the type. A single required field is enough to expect a refusal; otherwise the
// result must be exactly the defaults from the table.
TEST_F(PageProtocol, ABareTypeDecodesOnlyWithoutRequiredFieldsAndThenWithTheDefaults) {
    for (const auto& [type, row] : messages.items()) {
        const Json bare = {{"t", type}};
        bool needsField = false;
        Json defaults = Json::object();
        for (const auto& [name, field] : row["fields"].items()) {
            if (required(field)) needsField = true;
            else defaults[name] = field["default"];
        }
        if (needsField) {
            EXPECT_FALSE(decodePageMessage(bare.dump())) << type;
        } else {
            expectDecodes(type, bare, defaults);
        }
    }
}

// Holds two bodies against one expectation: the example without its optional fields, and the
// example with each of them given a wrong type. Required fields keep the example's value in both.
TEST_F(PageProtocol, OptionalFieldsLeftOutOrMistypedTakeTheirDefaults) {
    for (const auto& [type, row] : messages.items()) {
        const Json& example = row["example"];
        Json expected = Json::object();
        Json mistyped = example;
        for (const auto& [name, field] : row["fields"].items()) {
            if (required(field)) {
                expected[name] = example[name];
            } else {
                expected[name] = field["default"];
                // The wrong value depends on the declared type: a string field gets the number 7,
                // and other fields get the text "7".
                mistyped[name] = field["type"] == "string" ? Json(7) : Json("7");
            }
        }
        expectDecodes(type, exampleWithout(type, [](const std::string&, const Json& f) { return !required(f); }),
                      expected);
        expectDecodes(type, mistyped, expected);
    }
}

// Removes one required field at a time, which shows that each is needed by itself. Removing them
// together would only show that at least one is.
TEST_F(PageProtocol, AnyRequiredFieldLeftOutSpoilsTheMessage) {
    for (const auto& [type, row] : messages.items()) {
        for (const auto& [name, field] : row["fields"].items()) {
            if (!required(field)) continue;
            const Json body = exampleWithout(type, [&](const std::string& n, const Json&) { return n == name; });
            EXPECT_FALSE(decodePageMessage(body.dump())) << body.dump();
        }
    }
}

}  // namespace
}  // namespace ostrel
