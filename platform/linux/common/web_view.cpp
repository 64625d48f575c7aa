// The page's web view: WebKitGTK with the "tavik" message handler.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// GL without a DRM render node is Mesa's llvmpipe. OSTREL_RENDERING=cpu or
// gpu overrides the guess, for a machine it gets wrong and for benchmarks.
bool hasGpu() {
    const char* forced = g_getenv("OSTREL_RENDERING");
    if (forced && g_str_equal(forced, "cpu")) return false;
    if (forced && g_str_equal(forced, "gpu")) return true;
    GObjectPtr<GFile> dri(g_file_new_for_path("/dev/dri"));
    GObjectPtr<GFileEnumerator> entries(g_file_enumerate_children(dri.get(), G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                                  G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!entries) return false;
    while (GFileInfo* info = g_file_enumerator_next_file(entries.get(), nullptr, nullptr)) {
        GObjectPtr<GFileInfo> owned(info);
        if (g_str_has_prefix(g_file_info_get_name(info), "renderD")) return true;
    }
    return false;
}

// The web process weighs its own memory by reading all of /proc/self/smaps,
// about 15 ms of CPU, every 30 s by default: for one small local page that
// check alone costs as much as a whole tray app at rest. Every five minutes
// still catches a page that grows without end.
constexpr double kMemoryCheckSeconds = 300;

// One local page, loaded once: a memory cache would only hold what is
// already in memory. The desktop-wide memory monitor reads /proc/meminfo a
// byte at a time every few seconds, which at rest costs Ostrel as much CPU as
// a whole tray app; a page this small has little to give back under
// pressure, and the web process still weighs its own memory (above).
WebKitWebContext* pageContext() {
    static WebKitWebContext* context = [] {
        g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
        g_autoptr(WebKitMemoryPressureSettings) memory = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryCheckSeconds);
        auto* made =
            WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
        webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return made;
    }();
    return context;
}

class GtkWebView final : public WebView {
public:
    explicit GtkWebView(WebViewConfig config) : events_(std::move(config.events)) {
        WebKitUserContentManager* ucm = webkit_user_content_manager_new();
        // Connected before registering, or the first messages could be missed.
        g_signal_connect(ucm, "script-message-received::tavik", G_CALLBACK(&GtkWebView::messageReceived), this);
        webkit_user_content_manager_register_script_message_handler(ucm, "tavik");
        GObjectPtr<WebKitWebsitePolicies> policies(webkit_website_policies_new_with_policies("autoplay",
                                                                                             WEBKIT_AUTOPLAY_ALLOW,
                                                                                             nullptr));
        view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", pageContext(), "user-content-manager", ucm,
                                        "website-policies", policies.get(), nullptr));
        g_object_ref_sink(view_);
        g_object_unref(ucm);
        configure();
        setBootScript(config.bootScript);
        g_debug("web rendering: %s", g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING") ? "cpu" : "gpu");
    }
    ~GtkWebView() override {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(manager(), this);
        g_object_unref(view_);
    }

    GtkWidget* widget() const { return view_; }

    void setBootScript(const std::string& source) override {
        WebKitUserContentManager* ucm = manager();
        webkit_user_content_manager_remove_all_scripts(ucm);
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                          nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }

    void loadFile(const std::filesystem::path& file) override {
        g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        if (uri) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), uri);
    }

    void reloadFromOrigin() override { webkit_web_view_reload_bypass_cache(WEBKIT_WEB_VIEW(view_)); }

    void evaluate(const std::string& script) override {
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

private:
    WebKitUserContentManager* manager() const {
        return webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view_));
    }

    void configure() {
        WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view_));
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
        webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view_), &clear);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebView::decidePolicy), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&GtkWebView::terminated), this);
    }

    static void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, GtkWebView* self) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        std::optional<std::string> body;
        if (jsc_value_is_string(value)) {
            g_autofree char* text = jsc_value_to_string(value);
            body = text;
        }
        if (self->events_.message) self->events_.message(body);
    }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 GtkWebView* self) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const bool allow = !self->events_.decidePolicy ||
                           self->events_.decidePolicy(uri ? uri : "") == NavigationPolicy::Allow;
        if (allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason, GtkWebView* self) {
        if (self->events_.processTerminated) self->events_.processTerminated();
    }

    WebViewEvents events_;
    GtkWidget* view_ = nullptr;
};

}  // namespace

// The page is always composited: WebKitGTK's other way of drawing, the
// non-composited backing store (hardware acceleration "never", or the DMABUF
// renderer turned off), blends each update over the last one in the 2.46 to
// 2.50 releases, so on a transparent panel whatever the page stops drawing
// stays on screen and every repainted shadow grows darker. Without a GPU the
// page is painted by Skia on the CPU rather than through llvmpipe. The
// composited page needs GL in this process as well as in the web process:
// with GDK's GL or EGL kept from it, WebKit falls back to that other way.
void chooseWebRendering() {
    if (!hasGpu()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

std::unique_ptr<WebView> makeWebView(WebViewConfig config) { return std::make_unique<GtkWebView>(std::move(config)); }

GtkWidget* widgetOf(WebView& view) { return static_cast<GtkWebView&>(view).widget(); }

// WebKit multiplies its zoom level by the text scale, GTK's font resolution
// over 96 dpi (Xft.dpi, or GNOME's text-scaling-factor through it), unless
// only text is zoomed; GDK_SCALE and a compositor's fractional scale lie
// below logical pixels and need nothing here.
double contentScale(GtkWidget* content) {
    if (!content || !WEBKIT_IS_WEB_VIEW(content)) return 1;
    auto* view = WEBKIT_WEB_VIEW(content);
    double scale = webkit_web_view_get_zoom_level(view);
    int dpi = 0;
    g_object_get(gtk_widget_get_settings(content), "gtk-xft-dpi", &dpi, nullptr);
    if (dpi > 0 && !webkit_settings_get_zoom_text_only(webkit_web_view_get_settings(view))) {
        scale *= dpi / (96.0 * 1024);
    }
    return scale > 0 ? scale : 1;
}

Rect inPanelPixels(GtkWidget* content, const Rect& css) {
    const double scale = contentScale(content);
    return {css.x * scale, css.y * scale, css.width * scale, css.height * scale};
}

}  // namespace ostrel::linux_desktop
