/*
 * Turns the accessibility switch on with the user's consent and remembers that consent in the user
 * settings. ask() saves "on" only once the switch is on, so a refusal or a failed switch leaves
 * the settings as they were. keepOn() acts on that saved value at a start and asks nothing.
 */
#include "activity/page_addresses.h"

#include <glib.h>
#include <glib/gi18n-lib.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

constexpr const char* kReadAddressesKey = "readPageAddresses";
// N_ only marks the text for translators; ask() translates it with _() when the dialog is shown.
constexpr const char* kAddressesExplained =
    N_("Ostrel reads the address of the page in front, to coach on sites. This turns on the desktop's accessibility "
       "support, which other applications also use. It stays on in later sessions.");

}  // namespace

PageAddresses::PageAddresses(Accessibility& accessibility, Dialogs& dialogs, Settings& settings)
    : accessibility_(accessibility), dialogs_(dialogs), settings_(settings) {}

// The switch is set again at each start, since a screen reader's settings
// may turn it off in between.
void PageAddresses::keepOn() {
    if (settings_.userString(kReadAddressesKey) == "on") accessibility_.mayReadOtherApps(true);
}

void PageAddresses::ask() {
    const bool wasOn = accessibility_.mayReadOtherApps(false);
    if (!wasOn) {
        if (!dialogs_.confirm(_("Read the address of the page in front?"), _(kAddressesExplained), _("Turn On"))) {
            return;
        }
        if (!accessibility_.mayReadOtherApps(true)) {
            dialogs_.alert(_("Accessibility support could not be turned on"),
                           _("The desktop's accessibility bus did not answer."));
            return;
        }
    }
    settings_.setUserString(kReadAddressesKey, "on");
    std::string informative = _("Ostrel reads the address of the page in front, to coach on sites.");
    // Browsers are named only when this call turned the switch on; if it was on before, the list
    // stays empty.
    const auto restart = wasOn ? std::vector<std::string>{} : accessibility_.browsersToRestart();
    if (!restart.empty()) {
        std::string browsers;
        for (size_t i = 0; i < restart.size(); ++i) {
            // Two names give "A and B", three give "A, B and C": the last gap gets the translated
            // "and", the earlier ones a comma.
            browsers += (i == 0 ? "" : i + 1 == restart.size() ? _(" and ") : ", ") + restart[i];
        }
        g_autofree gchar* line = g_strdup_printf(_("Restart %s to let Ostrel read its pages."), browsers.c_str());
        informative += std::string(" ") + line;
    }
    dialogs_.alert(_("Page addresses are on"), informative);
}

}  // namespace ostrel
