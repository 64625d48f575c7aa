/* A screenshot of a headless KWin's screen for the display tests, through
 * KWin's ScreenShot2 interface, which KWin answers only for programs whose
 * desktop file lists it in X-KDE-DBUS-Restricted-Interfaces.
 *
 *   kwin_screenshot X Y WIDTH HEIGHT   writes that area of the screen to stdout as a binary PPM
 */
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* QImage::Format values KWin writes */
enum { RGB32 = 4, ARGB32 = 5, ARGB32_PREMULTIPLIED = 6, RGBX8888 = 16, RGBA8888 = 17, RGBA8888_PREMULTIPLIED = 18 };

typedef struct {
    GVariant* results;
    GError* error;
} Reply;

/* KWin writes the picture after it answers, and a whole screen is more than a
 * pipe holds: the call waits in a thread of its own while this one reads. */
static gpointer call(gpointer data) {
    void** args = data;
    Reply* reply = args[0];
    GVariant* params = args[1];
    GUnixFDList* fds = args[2];
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &reply->error);
    if (bus) {
        reply->results = g_dbus_connection_call_with_unix_fd_list_sync(bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                                       "org.kde.KWin.ScreenShot2", "CaptureArea",
                                                                       params, G_VARIANT_TYPE("(a{sv})"),
                                                                       G_DBUS_CALL_FLAGS_NONE, 20000, fds, NULL, NULL,
                                                                       &reply->error);
        g_object_unref(bus);
    }
    /* The list holds a copy of the pipe's write end: the reader sees its end only once that is closed too. */
    g_object_unref(fds);
    return NULL;
}

static guint32 result(GVariant* results, const char* key) {
    guint32 value = 0;
    g_variant_lookup(results, key, "u", &value);
    return value;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        perror("pipe");
        return 1;
    }
    GUnixFDList* fds = g_unix_fd_list_new();
    GError* error = NULL;
    gint handle = g_unix_fd_list_append(fds, pipe_fds[1], &error);
    close(pipe_fds[1]);
    if (handle < 0) {
        fprintf(stderr, "%s\n", error->message);
        return 1;
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    GVariant* params = g_variant_ref_sink(g_variant_new("(iiuua{sv}h)", atoi(argv[1]), atoi(argv[2]),
                                                        (guint32)atoi(argv[3]), (guint32)atoi(argv[4]), &options,
                                                        handle));
    Reply reply = {NULL, NULL};
    void* args[] = {&reply, params, fds};
    GThread* thread = g_thread_new("capture", call, args);

    GByteArray* data = g_byte_array_new();
    guint8 buffer[65536];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) g_byte_array_append(data, buffer, (guint)n);
    close(pipe_fds[0]);
    g_thread_join(thread);
    g_variant_unref(params);
    if (!reply.results) {
        fprintf(stderr, "%s\n", reply.error->message);
        return 1;
    }
    GVariant* results = g_variant_get_child_value(reply.results, 0);
    const guint32 width = result(results, "width"), height = result(results, "height");
    const guint32 stride = result(results, "stride"), format = result(results, "format");
    if ((guint64)stride * height > data->len || stride < width * 4) {
        fprintf(stderr, "KWin sent %u bytes for %ux%u with stride %u\n", data->len, width, height, stride);
        return 1;
    }
    /* 32-bit formats hold 0xAARRGGBB, on this machine's little-endian bytes B G R A; the 8888 ones R G B A. */
    gboolean bgra = format == RGB32 || format == ARGB32 || format == ARGB32_PREMULTIPLIED;
    if (!bgra && format != RGBX8888 && format != RGBA8888 && format != RGBA8888_PREMULTIPLIED) {
        fprintf(stderr, "unknown image format %u\n", format);
        return 1;
    }
    printf("P6\n%u %u\n255\n", width, height);
    for (guint32 y = 0; y < height; ++y) {
        const guint8* row = data->data + (gsize)y * stride;
        for (guint32 x = 0; x < width; ++x) {
            const guint8* p = row + x * 4;
            const guint8 rgb[3] = {bgra ? p[2] : p[0], p[1], bgra ? p[0] : p[2]};
            fwrite(rgb, 1, 3, stdout);
        }
    }
    g_variant_unref(results);
    g_variant_unref(reply.results);
    g_byte_array_unref(data);
    return fflush(stdout) == 0 ? 0 : 1;
}
