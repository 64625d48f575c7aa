/* A left click for display tests in a headless wlroots compositor (sway), through its virtual pointer
 * protocol: unlike sway's own cursor command, the client under the pointer gets the button.
 *
 *   virtual_pointer click X Y WIDTH HEIGHT   clicks at X Y of a layout WIDTH x HEIGHT pixels large
 */
#include <time.h>
#include <unistd.h>

#include "virtual-pointer-client.h"
#include "wayland_global.h"

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
    if (argc != 6 || strcmp(argv[1], "click") != 0) {
        fprintf(stderr, "usage: %s click X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    struct wayland_global global = wayland_global_bind(&zwlr_virtual_pointer_manager_v1_interface, 1,
                                                       "the compositor offers no virtual pointer");
    struct wl_display* display = global.display;
    struct zwlr_virtual_pointer_manager_v1* manager = global.bound;
    struct zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
    const uint32_t left = 0x110; /* BTN_LEFT */
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)atoi(argv[2]), (uint32_t)atoi(argv[3]),
                                            (uint32_t)atoi(argv[4]), (uint32_t)atoi(argv[5]));
    zwlr_virtual_pointer_v1_frame(pointer);
    /* The client learns the pointer entered before the press arrives, as with a real mouse. */
    wl_display_roundtrip(display);
    usleep(50000);
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), left, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), left, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    wayland_global_close(&global);
    return 0;
}
