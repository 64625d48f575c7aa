#pragma once
#include <string>

#include "bridge/page_calls.h"
#include "panel/companion.h"

namespace ostrel {

// A menu command for the page ("hide", "open"...), from the tray or from
// outside: the panel hides or shows with it, or takes the keyboard for the
// card the page opens.
void sendMenuCommand(PageCalls& page, Companion& companion, const std::string& key);

}  // namespace ostrel
