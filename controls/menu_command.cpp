#include "controls/menu_command.h"

namespace ostrel {

void sendMenuCommand(PageCalls& page, Companion& companion, const std::string& key) {
    if (key == "hide") companion.toggleHidden();
    page.call("TAVIK.menu", key);
    if (key == "open" || key == "rules" || key == "path") companion.takeKeyboard();
}

}  // namespace ostrel
