#pragma once
// Calls into the page: a guarded function call with JSON argument text,
// never awaited, so a busy or missing page cannot hold up the app.
#include <string_view>

#include "base/json.h"

namespace ostrel {

class PageCalls {
public:
    virtual ~PageCalls() = default;
    // Runs `function(arg…)` in the page when the page has TAVIK; a value the
    // JSON writer refuses (a non-finite number, invalid UTF-8) sends nothing.
    virtual void call(std::string_view function, const Json& arg) = 0;
    virtual void call(std::string_view function, const Json& first, const Json& second) = 0;
    // The same with the arguments already written, comma-separated, by the JSON writer.
    virtual void callWithWritten(std::string_view function, std::string_view arguments) = 0;
};

}  // namespace ostrel
