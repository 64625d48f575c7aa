#pragma once
// Whether the sampler may read the address of the page in front: browsers
// publish their tabs on the desktop's accessibility bus, which is off until
// the user agrees to turn it on. The yes is kept in the user settings.
#include "platform/accessibility.h"
#include "platform/dialogs.h"
#include "platform/settings.h"

namespace ostrel {

class PageAddresses {
public:
    PageAddresses(Accessibility& accessibility, Dialogs& dialogs, Settings& settings);
    PageAddresses(const PageAddresses&) = delete;
    PageAddresses& operator=(const PageAddresses&) = delete;

    // Sets the switch again when the user said yes in an earlier session.
    void keepOn();
    // Explains, asks, turns the switch on, and names the browsers to restart.
    void ask();

private:
    Accessibility& accessibility_;
    Dialogs& dialogs_;
    Settings& settings_;
};

}  // namespace ostrel
