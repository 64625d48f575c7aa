/* The one global a display-test client asks the compositor for. */
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

struct wayland_global {
    struct wl_display* display;
    struct wl_registry* registry;
    void* bound; /* the global, bound at the version asked */
};

struct wayland_wanted {
    const struct wl_interface* interface;
    uint32_t version;
    void** bound;
};

static void wayland_global_added(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    struct wayland_wanted* wanted = data;
    if (strcmp(interface, wanted->interface->name) == 0 && version >= wanted->version) {
        *wanted->bound = wl_registry_bind(registry, name, wanted->interface, wanted->version);
    }
}

static void wayland_global_removed(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

/* Connects to the session's compositor and binds its global of this interface; exits with the message
 * `missing` when the compositor offers none to this program. */
static struct wayland_global wayland_global_bind(const struct wl_interface* interface, uint32_t version,
                                                 const char* missing) {
    struct wayland_global out = {wl_display_connect(NULL), NULL, NULL};
    if (!out.display) {
        fprintf(stderr, "no Wayland display\n");
        exit(1);
    }
    struct wayland_wanted wanted = {interface, version, &out.bound};
    static const struct wl_registry_listener listener = {wayland_global_added, wayland_global_removed};
    out.registry = wl_display_get_registry(out.display);
    wl_registry_add_listener(out.registry, &listener, &wanted);
    wl_display_roundtrip(out.display);
    if (!out.bound) {
        fprintf(stderr, "%s\n", missing);
        exit(1);
    }
    return out;
}

static void wayland_global_close(struct wayland_global* global) {
    wl_registry_destroy(global->registry);
    wl_display_disconnect(global->display);
}
