// Calls into the page: a guarded function call with JSON argument text,
// never awaited, so a busy or missing page cannot hold up the app.
#include "app/app_delegate.h"

namespace ostrel {

void AppDelegate::callJS(const std::string& fn, const Json& arg) {
    // Written as a one-element list, since a bare text, number or null is not a JSON document.
    auto list = writeJson(Json::array({arg}));
    if (!list || list->size() < 2) return;
    evaluate("window.TAVIK&&" + fn + "(" + list->substr(1, list->size() - 2) + ")");
}

void AppDelegate::evaluate(const std::string& script) {
    if (web) web->evaluate(script);
}

}  // namespace ostrel
