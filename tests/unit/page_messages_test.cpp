/*
 * Feeds raw JSON bodies to decodePageMessage and compares a short text of each result with the
 * text expected. The tests hand tables of body and text pairs to expectAll, which decodes a body,
 * turns the result into text with describe and adds the body to the failure output. A refused body
 * has the empty text, so accepted and refused inputs can share a table. The rows share no state,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include "base/overloaded.h"
#include "bridge/page_messages.h"

namespace ostrel {
namespace {

// The decoded message as its type name and its fields as JSON, or "" for none.
std::string describe(const std::optional<PageMessage>& message) {
    // Each message type below gives a text that starts with its name, so an empty text can only
    // mean that the decoder refused the body.
    if (!message) return "";
    auto rects = [](const std::vector<Rect>& rs) {
        // Starts as an array because a default Json is null: without any rectangles the text must
        // be [] and not null.
        Json out = Json::array();
        // A rectangle becomes a list of its four numbers, which come out as floating point: a 10
        // in the body is expected as 10.0.
        for (const Rect& r : rs) out.push_back({r.x, r.y, r.width, r.height});
        return out;
    };
    // The fields go through dump, so text keeps its quotes and the boolean true cannot be mistaken
    // for the string "true".
    auto as = [](const char* type, const Json& fields) { return std::string(type) + " " + fields.dump(); };
    // There is no catch-all handler, so a type added to PageMessage does not compile here until it
    // gets a text of its own.
    return std::visit(Overloaded{
                          [&](const msg::Hits& m) { return as("hits", rects(m.rects)); },
                          [&](const msg::Save& m) { return as("save", m.state); },
                          [&](const msg::Key&) { return std::string("key"); },
                          [&](const msg::Strike& m) { return as("strike", m.on); },
                          [&](const msg::Takeover& m) {
                              return as("takeover", {m.on, m.hide});
                          },
                          [&](const msg::Whack& m) { return as("whack", m.on); },
                          [&](const msg::Files& m) {
                              // A brace list turns into a JSON object only if each element is
                              // itself a pair starting with a string. Here the first element is
                              // plain text, so the result is a list such as
                              // ["plan",["desktop","downloads"]].
                              return as("files", {m.op, m.scopes});
                          },
                          [&](const msg::Open& m) { return as("open", m.url); },
                          [&](const msg::OpenFile& m) { return as("openfile", m.path); },
                          [&](const msg::TimeLog& m) { return as("timelog", m.entry); },
                          [&](const msg::Copy& m) { return as("copy", m.text); },
                          [&](const msg::Flash&) { return std::string("flash"); },
                          [&](const msg::Speak& m) { return as("speak", m.text); },
                          [&](const msg::Corner& m) { return as("corner", m.c); },
                          [&](const msg::Session& m) { return as("session", m.on); },
                          [&](const msg::HQDone& m) {
                              return as("hqdone", {m.id, m.title});
                          },
                          [&](const msg::Notify& m) {
                              Json actions = Json::array();
                              // Since actions is an array, the two strings are added as one nested
                              // [id, label] list.
                              for (const auto& a : m.actions) actions.push_back({a.id, a.label});
                              return as("notify", {m.id, m.title, m.body, actions});
                          },
                          [&](const msg::WithdrawNotification& m) { return as("withdrawNotification", m.id); },
                          [&](const msg::DoNotDisturb& m) { return as("doNotDisturb", m.on); },
                          [&](const msg::BreakScreen& m) { return as("breakScreen", m.on); },
                          [&](const msg::Ready&) { return std::string("ready"); },
                          [&](const msg::Rest& m) {
                              // A due time that is not set is written as null, which keeps the
                              // list at two elements.
                              return as("rest", {m.quiet, m.due ? Json(*m.due) : Json()});
                          },
                          [&](const msg::Away& m) { return as("away", m.due ? Json(*m.due) : Json()); },
                      },
                      *message);
}

// One row of a table: the body as it arrives, and the text describe must give for it, empty when
// the body is to be refused.
struct Case {
    std::string body;
    std::string decoded;
};

// The check is not fatal, so one wrong row does not hide the rows after it. All rows fail at the
// same source line, and the body in the output tells them apart.
void expectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(describe(decodePageMessage(c.body)), c.decoded) << c.body;
}

// The body must be strict JSON: a trailing comma, a second value, a comment or a byte that is not
// UTF-8 spoils it. Its top level must be an object whose t is a string naming a known type in the
// exact case. An extra field does no harm, as the last row shows.
TEST(DecodePageMessage, IgnoresBodiesThatAreNotATypedObject) {
    expectAll({
        {"", ""},
        {"key", ""},
        {R"("key")", ""},
        {R"([{"t":"key"}])", ""},
        {R"({})", ""},
        {R"({"t":5})", ""},
        {R"({"t":null})", ""},
        {R"({"t":["key"]})", ""},
        {R"({"t":"Key"})", ""},
        {R"({"t":"unknown"})", ""},
        {R"({"t":"hide"})", ""},
        {R"({"t":"key",})", ""},
        {R"({"t":"key"} {})", ""},
        {R"({"t":"key"/**/})", ""},
        {"{\"t\":\"copy\",\"text\":\"\xff\"}", ""},
        {R"({"t":"key","x":1})", "key"},
    });
}

// Bad entries are treated in two ways. A list of numbers with a length other than four is dropped
// alone, so [1,2,3] vanishes and its neighbour stays. An entry that is no list, or that holds
// something other than numbers, refuses the whole message even when valid entries came first.
TEST(DecodePageMessage, HitsKeepFourNumberListsAndRejectAnythingElse) {
    expectAll({
        {R"({"t":"hits","rects":[[10,20,100,50],[1,2,3]]})", "hits [[10.0,20.0,100.0,50.0]]"},
        {R"({"t":"hits","rects":[[0.5,1.25,2,3],[1,2,3,4,5]]})", "hits [[0.5,1.25,2.0,3.0]]"},
        {R"({"t":"hits","rects":[]})", "hits []"},
        {R"({"t":"hits","rects":[[1,2,3,4],[1,"2",3,4]]})", ""},
        {R"({"t":"hits","rects":[[1,2,3,true]]})", ""},
        {R"({"t":"hits","rects":[[1,2,3,4],"x"]})", ""},
        {R"({"t":"hits","rects":[[1,2,3,4],[1,2,[3],4]]})", ""},
        {R"({"t":"hits","rects":{"a":[1,2,3,4]}})", ""},
        {R"({"t":"hits"})", ""},
    });
}

// A value of the wrong type counts as absent and is not converted, so 1 and "true" both leave on
// false. The scopes fall back as a whole: ["desktop",3] gives the two default scopes and not the
// one valid name, while an empty list is kept as sent.
TEST(DecodePageMessage, MistypedOrMissingOptionalFieldsTakeTheirDefaults) {
    expectAll({
        {R"({"t":"strike","on":true})", "strike true"},
        {R"({"t":"strike","on":1})", "strike false"},
        {R"({"t":"takeover"})", "takeover [false,false]"},
        {R"({"t":"takeover","hide":true})", "takeover [false,true]"},
        {R"({"t":"takeover","on":true,"hide":"yes"})", "takeover [true,false]"},
        {R"({"t":"whack","on":true})", "whack true"},
        {R"({"t":"whack"})", "whack false"},
        {R"({"t":"files"})", R"(files ["plan",["desktop","downloads"]])"},
        {R"({"t":"files","op":"run","scopes":["documents","workspace"]})",
         R"(files ["run",["documents","workspace"]])"},
        {R"({"t":"files","op":7,"scopes":"desktop"})", R"(files ["plan",["desktop","downloads"]])"},
        {R"({"t":"files","scopes":["desktop",3]})", R"(files ["plan",["desktop","downloads"]])"},
        {R"({"t":"files","op":"undo","scopes":[]})", R"(files ["undo",[]])"},
        {R"({"t":"session","on":true})", "session true"},
        {R"({"t":"session","on":"true"})", "session false"},
        {R"({"t":"hqdone","id":"t1"})", R"(hqdone ["t1",""])"},
        {R"({"t":"hqdone","id":"t1","title":5})", R"(hqdone ["t1",""])"},
        {R"({"t":"hqdone","id":"t1","title":"Ship it"})", R"(hqdone ["t1","Ship it"])"},
        {R"({"t":"key"})", "key"},
        {R"({"t":"flash"})", "flash"},
        {R"({"t":"ready","extra":[1]})", "ready"},
    });
}

// A bad button costs only itself. Of the five entries in the first row, the one without a label,
// the one with a numeric id and the bare string drop out, and the other two stay in order. Actions
// that are not a list count as none, and a missing body becomes empty text.
TEST(DecodePageMessage, NotificationButtonsWithoutTextIdAndLabelAreSkipped) {
    expectAll({
        {R"({"t":"notify","id":"block-end","title":"Done","actions":[{"id":"break","label":"Break"},{"id":"x"},)"
         R"({"id":1,"label":"One"},"extend",{"id":"extend","label":"+5 min","icon":"x"}]})",
         R"(notify ["block-end","Done","",[["break","Break"],["extend","+5 min"]]])"},
        {R"({"t":"notify","id":"block-end","title":"Done","actions":{"id":"break","label":"Break"}})",
         R"(notify ["block-end","Done","",[]])"},
        {R"({"t":"notify","id":"block-end"})", ""},
        {R"({"t":"notify","title":"Done"})", ""},
    });
}

// Here a wrong type refuses the message just as absence does. Being present is not the same as
// having content: save accepts a null state if the key is there, and copy accepts an empty text
// but not null. The entry of a timelog must be an object, so [25] is refused.
TEST(DecodePageMessage, RequiredFieldsMustBePresentWithTheirType) {
    expectAll({
        {R"({"t":"save","state":{"a":[1,2]}})", R"(save {"a":[1,2]})"},
        {R"({"t":"save","state":null})", "save null"},
        {R"({"t":"save"})", ""},
        {R"({"t":"open","url":"mailto:a@b.c"})", R"(open "mailto:a@b.c")"},
        {R"({"t":"open","url":5})", ""},
        {R"({"t":"open"})", ""},
        {R"({"t":"openfile","path":"/x/r.md"})", R"(openfile "/x/r.md")"},
        {R"({"t":"openfile","path":["/x"]})", ""},
        {R"({"t":"timelog","entry":{"min":25}})", R"(timelog {"min":25})"},
        {R"({"t":"timelog","entry":[25]})", ""},
        {R"({"t":"timelog"})", ""},
        {R"({"t":"copy","text":""})", R"(copy "")"},
        {R"({"t":"copy","text":null})", ""},
        {R"({"t":"speak","text":"Back to it"})", R"(speak "Back to it")"},
        {R"({"t":"speak"})", ""},
        {R"({"t":"corner","c":"bl"})", R"(corner "bl")"},
        {R"({"t":"corner","c":1})", ""},
        {R"({"t":"hqdone","title":"x"})", ""},
        {R"({"t":"hqdone","id":7})", ""},
    });
}

}  // namespace
}  // namespace ostrel
