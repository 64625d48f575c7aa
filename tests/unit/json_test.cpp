/*
 * Pins what the JSON reader lets in and what the writer puts out. The reader takes strict, valid
 * UTF-8 documents whose top level is an object or array, up to a fixed nesting depth; the writer
 * refuses values that have no valid JSON form. Both report refusal through an empty result, and
 * several tests pass a read value back to the writer to show that the two agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.h"

namespace ostrel {
namespace {

TEST(ReadJson, AcceptsOnlyStrictDocuments) {
    struct Case {
        const char* text;
        bool accepted;
    };
    for (const Case& c : {
             Case{"{}", true},
             Case{" [1, {\"a\": null}]\n", true},
             Case{"3", false},
             Case{"\"text\"", false},
             Case{"null", false},
             Case{"true", false},
             Case{"", false},
             Case{"{\"a\":1,}", false},
             Case{"[1,]", false},
             Case{"// note\n{}", false},
             Case{"{} /* note */", false},
             Case{"{'a':1}", false},
             Case{"{\"a\":NaN}", false},
             Case{"{\"a\":1} {}", false},
             Case{"{\"a\":\"\xff\"}", false},
             Case{"{\"a\":\"\xc3\"}", false},
             Case{"{\"a\":\"\xc3\xa9\"}", true},
         }) {
        EXPECT_EQ(readJson(c.text).has_value(), c.accepted) << c.text;
    }
}

// The object is the first level and the arrays add depth - 1 more, so nested(3) gives {"a":[[1]]}.
// The depth must be at least 1, since a negative count would turn into a huge string length.
std::string nested(int depth) {
    return "{\"a\":" + std::string(depth - 1, '[') + "1" + std::string(depth - 1, ']') + "}";
}

// The writer recurses, so a document too deep to write must not get in.
TEST(ReadJson, RefusesDocumentsNestedTooDeep) {
    EXPECT_TRUE(readJson(nested(512)));
    EXPECT_TRUE(writeJson(*readJson(nested(512))));
    EXPECT_FALSE(readJson(nested(513)));
    EXPECT_FALSE(readJson(nested(200000)));
    // Brackets inside a string must not count towards the depth, and the escaped quote between
    // them must not be taken for the string's end.
    EXPECT_TRUE(readJson("{\"a\":\"" + std::string(600, '[') + "\\\"" + std::string(600, '{') + "\"}"))
        << "in a string";
}

TEST(ReadJson, IntegersStayIntegersAndKeysKeepTheirOrder) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it survives only if it is kept
    // as an integer.
    const auto v = readJson(R"({"z":3,"a":3.0,"m":-7,"big":9007199254740993,"f":0.1})");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)["z"].is_number_integer());
    EXPECT_TRUE((*v)["a"].is_number_float());
    EXPECT_EQ(writeJson(*v), R"({"z":3,"a":3.0,"m":-7,"big":9007199254740993,"f":0.1})");
}

TEST(WriteJson, RefusesNonFiniteNumbersAndInvalidText) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const Json& v : {Json(std::nan("")), Json(inf), Json(-inf), Json::array({1, Json::object({{"x", inf}})}),
                          Json("\xff"), Json::object({{"\xfe", 1}}), Json::array({"ok", "\xe2\x82"})}) {
        // The failure message replaces bad bytes, because a plain dump throws on invalid UTF-8.
        EXPECT_FALSE(writeJson(v)) << v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

TEST(WriteJson, WritesScalarsButDocumentsOnlyAsContainers) {
    EXPECT_EQ(writeJson("x"), "\"x\"");
    EXPECT_EQ(writeJson(nullptr), "null");
    EXPECT_FALSE(writeJsonDocument(3));
    EXPECT_FALSE(writeJsonDocument("x"));
    EXPECT_FALSE(writeJsonDocument(nullptr));
    EXPECT_EQ(writeJsonDocument(Json::array()), "[]");
    EXPECT_EQ(writeJsonDocument({{"a", 1}}, 2), "{\n  \"a\": 1\n}");
    EXPECT_FALSE(writeJsonDocument({{"a", std::nan("")}}));
}

}  // namespace
}  // namespace ostrel
