/* Input for display tests in a headless KWin, through KDE's fake-input
 * protocol, which KWin grants only to programs whose desktop file names it.
 *
 *   fake_input key CODE...   presses the evdev key codes in order, then releases them in reverse
 *   fake_input click X Y     moves the pointer there and clicks the left button
 */
#include <unistd.h>

#include "fake-input-client.h"
#include "wayland_global.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s key CODE... | click X Y\n", argv[0]);
        return 2;
    }
    struct wayland_global global =
        wayland_global_bind(&org_kde_kwin_fake_input_interface, 4,
                            "the compositor offers no fake input (version 4) to this program");
    struct wl_display* display = global.display;
    struct org_kde_kwin_fake_input* fake = global.bound;
    org_kde_kwin_fake_input_authenticate(fake, "Ostrel tests", "display tests");
    if (strcmp(argv[1], "key") == 0) {
        for (int i = 2; i < argc; ++i) org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)atoi(argv[i]), 1);
        for (int i = argc - 1; i >= 2; --i) org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)atoi(argv[i]), 0);
    } else if (strcmp(argv[1], "click") == 0 && argc == 4) {
        const uint32_t left = 0x110; /* BTN_LEFT */
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int(atoi(argv[2])),
                                                        wl_fixed_from_int(atoi(argv[3])));
        wl_display_roundtrip(display);
        usleep(100000);
        org_kde_kwin_fake_input_button(fake, left, 1);
        wl_display_roundtrip(display);
        usleep(50000);
        org_kde_kwin_fake_input_button(fake, left, 0);
    } else {
        fprintf(stderr, "unknown command %s\n", argv[1]);
        return 2;
    }
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_destroy(fake);
    wayland_global_close(&global);
    return 0;
}
