// A bare WebKitGTK window of the panel's size that loads one page and answers
// its "tavik" messages with nothing but a line on "ready": what any app that
// hosts this page pays at the least, to compare Ostrel against.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

const auto kStart = std::chrono::steady_clock::now();

void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    g_autofree char* text = jsc_value_to_string(value);
    if (std::strstr(text, "ready")) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart).count();
        std::printf("floor ready %.1f ms\n", ms);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE.html\n", argv[0]);
        return 2;
    }
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    g_signal_connect(ucm, "script-message-received::tavik", G_CALLBACK(messageReceived), nullptr);
    webkit_user_content_manager_register_script_message_handler(ucm, "tavik");
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
    webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Ostrel floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 440, 740);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);

    g_autofree char* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
    if (!uri) {
        std::fprintf(stderr, "not an absolute path: %s\n", argv[1]);
        return 2;
    }
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    gtk_main();
    return 0;
}
