#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake/app_fixture.h"

namespace ostrel {
namespace {

class CallJSTest : public fake::AppTest {
protected:
    // What one call evaluated in the page, or "" when it evaluated nothing.
    std::string call(const std::string& fn, const Json& arg) {
        platform.web->evaluated.clear();
        app.page().call(fn, arg);
        EXPECT_LE(platform.web->evaluated.size(), 1u);
        return platform.web->evaluated.empty() ? "" : platform.web->evaluated[0];
    }
};

TEST_F(CallJSTest, PassesOneJSONArgumentBehindTheGuard) {
    launch();
    struct Case {
        Json arg;
        std::string argText;
    };
    for (const Case& c : {
             Case{"hide", R"("hide")"},
             Case{3, "3"},
             Case{-2.5, "-2.5"},
             Case{true, "true"},
             Case{nullptr, "null"},
             Case{Json::array(), "[]"},
             Case{Json::array({Json::array()}), "[[]]"},
             Case{Json::array({"k", 1}), R"(["k",1])"},
             Case{Json::object(), "{}"},
             Case{{{"app", "Editor"}, {"idle", 4}, {"tabs", {1, 2}}}, R"({"app":"Editor","idle":4,"tabs":[1,2]})"},
             Case{"say \"hi\"\\\n</script>", R"("say \"hi\"\\\n</script>")"},
         }) {
        EXPECT_EQ(call("TAVIK.menu", c.arg), "window.TAVIK&&TAVIK.menu(" + c.argText + ")") << c.arg.dump();
    }
}

TEST_F(CallJSTest, DropsValuesTheWriterRefuses) {
    launch();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Json& arg : {Json(std::nan("")), Json(inf), Json({{"sample", {{"idle", -inf}}}}),
                            Json::array({1, std::nan("")}), Json("\xff"), Json({{"title", "ok\xc3"}})}) {
        EXPECT_EQ(call("TAVIK.activity", arg), "") << arg.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

TEST_F(CallJSTest, NothingBeforeTheWebViewExists) {
    app.page().call("TAVIK.hotkey", "block");
    EXPECT_TRUE(platform.log.empty());
}

}  // namespace
}  // namespace ostrel
