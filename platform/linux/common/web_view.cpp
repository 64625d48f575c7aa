// The page's web view: WebKitGTK with the "tavik" message handler.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>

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
WebKitWebContext* newPageContext() {
    [[maybe_unused]] static const bool monitorOff = g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
    g_autoptr(WebKitMemoryPressureSettings) memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryCheckSeconds);
    auto* made = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
    webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return made;
}

// The page's place in the panel holds a web view while the page is there.
// While it is away, the web view goes with its context: WebKit ends the
// network process only with the last context, and that process alone weighs
// about 12 MiB, more than a quarter of what a resting Ostrel weighed with it.
// The place stays, drawing the page's picture and taking its clicks, and a
// new web view comes into it when the page comes back; what the panel sets on
// the page (its settings, its background) is kept here and given to each.
class GtkWebView final : public WebView {
public:
    explicit GtkWebView(WebViewConfig config)
        : events_(std::move(config.events)),
          bootScript_(std::move(config.bootScript)),
          settings_(webkit_settings_new()),
          place_(gtk_event_box_new()) {
        g_object_ref_sink(place_);
        g_object_set_data(G_OBJECT(place_), kPageKey, this);
        // Below the web view, so the page takes its own input; alone, it takes the picture's.
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(place_), FALSE);
        gtk_widget_add_events(place_,
                              GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_TOUCH_MASK | GDK_FOCUS_CHANGE_MASK);
        webkit_settings_set_enable_developer_extras(settings_.get(), TRUE);
        webkit_settings_set_allow_file_access_from_file_urls(settings_.get(), TRUE);
        webkit_settings_set_media_playback_requires_user_gesture(settings_.get(), FALSE);
        g_signal_connect_after(place_, "draw", G_CALLBACK(&GtkWebView::drawPicture), this);
        g_signal_connect(place_, "event", G_CALLBACK(&GtkWebView::pointerEvent), this);
        g_signal_connect(place_, "size-allocate", G_CALLBACK(&GtkWebView::resized), this);
        makeView();
        g_debug("web rendering: %s", g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING") ? "cpu" : "gpu");
    }
    ~GtkWebView() override {
        if (pictureGoes_) g_source_remove(pictureGoes_);
        g_cancellable_cancel(drawn_.get());
        dropView();
        g_signal_handlers_disconnect_by_data(place_, this);
        g_object_set_data(G_OBJECT(place_), kPageKey, nullptr);
        g_object_unref(place_);
    }

    static GtkWebView* in(GtkWidget* content) {
        return content ? static_cast<GtkWebView*>(g_object_get_data(G_OBJECT(content), kPageKey)) : nullptr;
    }

    GtkWidget* widget() const { return place_; }
    WebKitWebView* view() const { return view_ ? WEBKIT_WEB_VIEW(view_) : nullptr; }
    WebKitSettings* settings() const { return settings_.get(); }

    // A page drawn some other way starts again in a new web process; a page
    // away comes back with it when it does.
    void setOpaque(bool opaque) {
        background_ = GdkRGBA{0, 0, 0, opaque ? 1.0 : 0.0};
        const auto policy = opaque ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
        const bool changed = webkit_settings_get_hardware_acceleration_policy(settings_.get()) != policy;
        webkit_settings_set_hardware_acceleration_policy(settings_.get(), policy);
        if (!view_) {
            if (changed && events_.touched) events_.touched(Touch::Changed);
            return;
        }
        webkit_web_view_set_background_color(view(), &background_);
        if (changed && webkit_web_view_get_uri(view())) webkit_web_view_terminate_web_process(view());
    }

    void setBootScript(const std::string& source) override {
        bootScript_ = source;
        if (view_) addBootScript();
    }

    void loadFile(const std::filesystem::path& file) override {
        g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        if (!uri) return;
        uri_ = uri;
        loadLast();
    }

    // A page away has no web view to reload: a new one loads what the last had.
    void reloadFromOrigin() override {
        if (view_) {
            webkit_web_view_reload_bypass_cache(view());
        } else if (!uri_.empty()) {
            loadLast();
        }
    }

    void evaluate(const std::string& script) override {
        if (!view_) return;
        webkit_web_view_evaluate_javascript(view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // The picture is the web view's own drawing of the page as it shows now,
    // so its pixels are the ones on screen; the panel's window and its click
    // shape stay as they are, so it takes clicks where the page did.
    bool endProcess() override {
        GdkWindow* window = gtk_widget_get_window(place_);
        const int width = gtk_widget_get_allocated_width(place_), height = gtk_widget_get_allocated_height(place_);
        if (!view_ || !window || !gtk_widget_is_drawable(view_) || width < 1 || height < 1) return false;
        const int scale = gdk_window_get_scale_factor(window);
        Surface picture(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, width * scale,
                                                                height * scale, scale));
        cairo_t* cr = cairo_create(picture.get());
        gtk_widget_draw(view_, cr);
        cairo_destroy(cr);
        if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return false;
        // The keyboard goes from the web view to its place, so that the desktop
        // giving it to the panel is still heard; no picture is up to hear it move.
        if (gtk_widget_is_focus(view_)) {
            gtk_widget_set_can_focus(place_, TRUE);
            gtk_widget_grab_focus(place_);
        }
        picture_ = std::move(picture);
        started_ = false;
        dropView();
        gtk_widget_queue_draw(place_);
        return true;
    }

    // The new page draws behind the picture; two frames after it started it
    // has drawn what it shows, and the picture gives way to it. A page that
    // never draws a frame would leave the picture up, so it goes within a
    // second anyway.
    void pageBack() override {
        if (!picture_ || !view_) return;
        started_ = true;
        if (auto at = std::exchange(click_, std::nullopt)) replay(*at);
        constexpr guint kLongestWait = 1000;  // ms
        if (!pictureGoes_) pictureGoes_ = g_timeout_add(kLongestWait, &GtkWebView::pictureTimedOut, this);
        webkit_web_view_call_async_javascript_function(
            view(), "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));", -1,
            nullptr, nullptr, nullptr, drawn_.get(), &GtkWebView::pageDrawn, this);
    }

private:
    using Surface = UniqueCPtr<cairo_surface_t, cairo_surface_destroy>;
    static constexpr const char* kPageKey = "ostrel-page";

    void makeView() {
        if (view_) return;
        context_.reset(newPageContext());
        WebKitUserContentManager* ucm = webkit_user_content_manager_new();
        // Connected before registering, or the first messages could be missed.
        g_signal_connect(ucm, "script-message-received::tavik", G_CALLBACK(&GtkWebView::messageReceived), this);
        webkit_user_content_manager_register_script_message_handler(ucm, "tavik");
        GObjectPtr<WebKitWebsitePolicies> policies(webkit_website_policies_new_with_policies("autoplay",
                                                                                             WEBKIT_AUTOPLAY_ALLOW,
                                                                                             nullptr));
        view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                        ucm, "settings", settings_.get(), "website-policies", policies.get(), nullptr));
        g_object_ref_sink(view_);
        g_object_unref(ucm);
        webkit_web_view_set_background_color(view(), &background_);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebView::decidePolicy), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&GtkWebView::terminated), this);
        // While the picture shows, the web view's input is the picture's too.
        g_signal_connect(view_, "event", G_CALLBACK(&GtkWebView::pointerEvent), this);
        addBootScript();
        gtk_container_add(GTK_CONTAINER(place_), view_);
        gtk_widget_show(view_);
        // The place only holds the keyboard while it has no web view to give it to.
        if (gtk_widget_is_focus(place_)) gtk_widget_grab_focus(view_);
        gtk_widget_set_can_focus(place_, FALSE);
    }

    void loadLast() {
        makeView();
        webkit_web_view_load_uri(view(), uri_.c_str());
    }

    void dropView() {
        if (!view_) return;
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(manager(), this);
        gtk_container_remove(GTK_CONTAINER(place_), view_);
        g_object_unref(std::exchange(view_, nullptr));
        context_.reset();
    }

    void addBootScript() {
        WebKitUserContentManager* ucm = manager();
        webkit_user_content_manager_remove_all_scripts(ucm);
        WebKitUserScript* script = webkit_user_script_new(bootScript_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                          nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }

    // Cancelled when this view goes; any other answer, an error included, is the page's.
    static void pageDrawn(GObject* view, GAsyncResult* result, gpointer data) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(JSCValue)
            value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        static_cast<GtkWebView*>(data)->dropPicture();
    }

    static gboolean pictureTimedOut(gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        self->pictureGoes_ = 0;
        g_debug("the page drew no frame in time: its picture goes anyway");
        self->dropPicture();
        return G_SOURCE_REMOVE;
    }

    void dropPicture() {
        if (pictureGoes_) g_source_remove(pictureGoes_);
        pictureGoes_ = 0;
        if (!picture_) return;
        picture_.reset();
        gtk_widget_queue_draw(place_);
    }

    // Drawn over whatever the web view drew, replacing it: the new page's
    // first frames, or the nothing of an ended process.
    static gboolean drawPicture(GtkWidget*, cairo_t* cr, GtkWebView* self) {
        if (!self->picture_) return FALSE;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, self->picture_.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return FALSE;
    }

    // While the picture shows, the pointer is the picture's: a press brings
    // the page back and is kept for it; the rest would go to no page. The
    // pointer comes onto the frog a moment before it presses it, so the page
    // starts coming back then, and is ready that much sooner after the press.
    static gboolean pointerEvent(GtkWidget*, GdkEvent* event, GtkWebView* self) {
        if (!self->picture_) return FALSE;
        switch (event->type) {
            case GDK_BUTTON_PRESS:
                if (event->button.button == GDK_BUTTON_PRIMARY) {
                    // A page already started takes it now; the picture only waits for its frames.
                    const Point at{event->button.x, event->button.y};
                    if (self->started_) {
                        self->replay(at);
                    } else {
                        self->click_ = at;
                    }
                    if (self->events_.touched) self->events_.touched(Touch::Pressed);
                }
                return TRUE;
            case GDK_ENTER_NOTIFY:
            case GDK_MOTION_NOTIFY:
                if (self->events_.touched) self->events_.touched(Touch::Near);
                return TRUE;
            case GDK_FOCUS_CHANGE:
                if (event->focus_change.in && self->events_.touched) self->events_.touched(Touch::Focused);
                return FALSE;
            case GDK_2BUTTON_PRESS:
            case GDK_3BUTTON_PRESS:
            case GDK_BUTTON_RELEASE:
            case GDK_SCROLL:
            case GDK_TOUCH_BEGIN:
            case GDK_TOUCH_UPDATE:
            case GDK_TOUCH_END: return TRUE;
            default: return FALSE;
        }
    }

    // A picture of another size would show the page where it no longer is:
    // the frog rests against the panel's bottom edge.
    static void resized(GtkWidget*, GdkRectangle* to, GtkWebView* self) {
        if (!self->picture_ || !self->events_.touched) return;
        const int scale = gtk_widget_get_scale_factor(self->place_);
        if (cairo_image_surface_get_width(self->picture_.get()) != to->width * scale ||
            cairo_image_surface_get_height(self->picture_.get()) != to->height * scale) {
            self->events_.touched(Touch::Changed);
        }
    }

    // The page gets the click as the pointer events a click makes, on what
    // is under it now, in CSS pixels. Sent as script rather than as input:
    // WebKit drops input that comes before the new page has drawn, and the
    // page can take the click as soon as it has started.
    void replay(Point at) {
        const double scale = contentScale(place_);
        g_autofree char* script = g_strdup_printf(
            "(function(x,y){var e=document.elementFromPoint(x,y);if(!e)return;"
            "var o={bubbles:true,cancelable:true,composed:true,clientX:x,clientY:y,button:0,isPrimary:true,"
            "pointerType:'mouse'};['pointerdown','mousedown','pointerup','mouseup','click'].forEach(function(t){"
            "e.dispatchEvent(t.indexOf('pointer')===0?new PointerEvent(t,o):new MouseEvent(t,o));});})(%.1f,%.1f)",
            at.x / scale, at.y / scale);
        evaluate(script);
        g_debug("the click on the page's picture goes to the page");
    }

    WebKitUserContentManager* manager() const { return webkit_web_view_get_user_content_manager(view()); }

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

    static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, GtkWebView* self) {
        const ProcessEnd why = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API       ? ProcessEnd::Ended
                               : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? ProcessEnd::OutOfMemory
                                                                                    : ProcessEnd::Crashed;
        if (self->events_.processTerminated) self->events_.processTerminated(why);
    }

    WebViewEvents events_;
    std::string bootScript_;
    std::string uri_;  // the page's file, as last loaded
    GObjectPtr<WebKitSettings> settings_;
    GtkWidget* place_;  // the panel's child: a GtkEventBox drawing nothing of its own
    GdkRGBA background_{0, 0, 0, 0};
    GObjectPtr<WebKitWebContext> context_;
    GtkWidget* view_ = nullptr;   // in place_ while the page is there
    Surface picture_;             // shown in the page's place while the page is away or coming back
    std::optional<Point> click_;  // where the picture was pressed, for the page once it is back
    bool started_ = false;        // the page behind the picture has started
    guint pictureGoes_ = 0;
    GObjectPtr<GCancellable> drawn_{g_cancellable_new()};
};

}  // namespace

// The page is composited wherever a compositor blends the panel: WebKitGTK's
// other way of drawing, the non-composited backing store (hardware
// acceleration "never", or the DMABUF renderer turned off), blends each
// update over the last one in the 2.46 to 2.50 releases, so on a transparent
// panel whatever the page stops drawing stays on screen and every repainted
// shadow grows darker. Only the X11 panel without a compositor draws the
// other way, opaque and cut to the page's areas, where that cannot show. Without a GPU the
// page is painted by Skia on the CPU rather than through llvmpipe. The
// composited page needs GL in this process as well as in the web process:
// with GDK's GL or EGL kept from it, WebKit falls back to that other way.
void chooseWebRendering() {
    if (!hasGpu()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

std::unique_ptr<WebView> makeWebView(WebViewConfig config) { return std::make_unique<GtkWebView>(std::move(config)); }

GtkWidget* widgetOf(WebView& view) { return static_cast<GtkWebView&>(view).widget(); }

WebKitWebView* webViewIn(GtkWidget* content) {
    GtkWebView* page = GtkWebView::in(content);
    return page ? page->view() : nullptr;
}

void drawPageOpaque(GtkWidget* content, bool opaque) {
    if (GtkWebView* page = GtkWebView::in(content)) page->setOpaque(opaque);
}

// WebKit multiplies its zoom level by the text scale, GTK's font resolution
// over 96 dpi (Xft.dpi, or GNOME's text-scaling-factor through it), unless
// only text is zoomed; GDK_SCALE and a compositor's fractional scale lie
// below logical pixels and need nothing here. Ostrel never zooms the page, so
// while it is away, with no web view, the zoom is WebKit's own 1.
double contentScale(GtkWidget* content) {
    GtkWebView* page = GtkWebView::in(content);
    if (!page) return 1;
    WebKitWebView* view = page->view();
    double scale = view ? webkit_web_view_get_zoom_level(view) : 1;
    int dpi = 0;
    g_object_get(gtk_widget_get_settings(content), "gtk-xft-dpi", &dpi, nullptr);
    if (dpi > 0 && !webkit_settings_get_zoom_text_only(page->settings())) scale *= dpi / (96.0 * 1024);
    return scale > 0 ? scale : 1;
}

Rect inPanelPixels(GtkWidget* content, const Rect& css) {
    const double scale = contentScale(content);
    return {css.x * scale, css.y * scale, css.width * scale, css.height * scale};
}

}  // namespace ostrel::linux_desktop
