// The tray item, a StatusNotifierItem through libayatana-appindicator3, and
// the application menu, which on Linux lives on as the panel's shortcuts.
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <map>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// The text the label may grow to, so hosts that reserve room reserve enough.
constexpr const char* kWidestTitle = "🐸•";
constexpr const char* kAppName = "Ostrel";

// What the platform's command modifier is here.
constexpr GdkModifierType kCommand = GDK_CONTROL_MASK;

guint keyvalOf(const std::string& letter) { return letter.empty() ? 0 : gdk_unicode_to_keyval(letter[0]); }

// An item of a GTK menu and what it stands for, freed with the widget.
struct Choice {
    MenuItem item;
    MenuChoice* chosen;
};

void chose(GtkMenuItem*, Choice* choice) { (*choice->chosen)(choice->item); }

void freeChoice(gpointer data, GClosure*) { delete static_cast<Choice*>(data); }

// Debian 13's libayatana-appindicator deprecates its constructors, the whole
// library giving way to a successor that older releases lack; this
// constructor still works on both.
AppIndicator* newIndicator() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    AppIndicator* indicator = app_indicator_new("ostrel", "ostrel-tray", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // While no tray host is on the bus the library falls back to a
    // GtkStatusIcon, which lives only in an X11 system tray: on Wayland it has
    // no image, and GTK asserts at its first update. There the item waits for
    // a host to appear instead.
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) APP_INDICATOR_GET_CLASS(indicator)->fallback = nullptr;
    return indicator;
}

class TrayItem final : public StatusItem {
public:
    TrayItem(const std::string& title, const std::vector<MenuItem>& menu, MenuChoice chosen,
             const std::filesystem::path& iconDir)
        : chosen_(std::move(chosen)), indicator_(newIndicator()) {
        app_indicator_set_icon_theme_path(indicator_.get(), iconDir.c_str());
        app_indicator_set_menu(indicator_.get(), buildMenu(menu));
        setTitle(title);
        app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
    }
    ~TrayItem() override { app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE); }

    // Hosts without labels show the title as the item's tooltip.
    void setTitle(const std::string& title) override {
        app_indicator_set_label(indicator_.get(), title.c_str(), kWidestTitle);
        app_indicator_set_title(indicator_.get(), (std::string(kAppName) + " " + title).c_str());
    }

    void setIcon(const std::string& name) override {
        app_indicator_set_icon_full(indicator_.get(), name.c_str(), kAppName);
    }

    void setSensitive(const std::string& itemTitle, bool sensitive) override {
        if (GtkWidget* widget = find(itemTitle)) gtk_widget_set_sensitive(widget, sensitive);
    }

    // GTK flips a check item's mark when it is chosen; this puts it on the
    // app's answer. Setting the mark activates the item, which is no choice.
    void setChecked(const std::string& itemTitle, bool checked) override {
        GtkWidget* widget = find(itemTitle);
        if (!widget || !GTK_IS_CHECK_MENU_ITEM(widget)) return;
        g_signal_handlers_block_matched(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(chose),
                                        nullptr);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
        g_signal_handlers_unblock_matched(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(chose),
                                          nullptr);
    }

private:
    GtkMenu* buildMenu(const std::vector<MenuItem>& items) {
        GtkWidget* menu = gtk_menu_new();
        for (const MenuItem& item : items) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                                  item.isSeparator() ? gtk_separator_menu_item_new() : menuItem(item));
        }
        gtk_widget_show_all(menu);
        return GTK_MENU(menu);
    }

    GtkWidget* find(const std::string& title) const {
        auto it = widgets_.find(title);
        return it == widgets_.end() ? nullptr : it->second;
    }

    GtkWidget* menuItem(const MenuItem& item) {
        GtkWidget* widget = item.checkable ? gtk_check_menu_item_new_with_label(item.title.c_str())
                                           : gtk_menu_item_new_with_label(item.title.c_str());
        widgets_[item.title] = widget;
        // Shown beside the title; tray menus read it from a real accelerator.
        if (guint key = keyvalOf(item.ctrlKey)) {
            gtk_widget_add_accelerator(widget, "activate", accel_.get(), key, kCommand, GTK_ACCEL_VISIBLE);
        }
        g_signal_connect_data(widget, "activate", G_CALLBACK(chose), new Choice{item, &chosen_}, freeChoice,
                              GConnectFlags(0));
        return widget;
    }

    MenuChoice chosen_;
    GObjectPtr<GtkAccelGroup> accel_{gtk_accel_group_new()};
    GObjectPtr<AppIndicator> indicator_;
    // Owned by the indicator's menu, which lives as long as the indicator.
    std::map<std::string, GtkWidget*> widgets_;
};

// Editing goes to the web view, the one thing in the panel that takes keys.
std::optional<const char*> editingCommand(MenuAction action) {
    switch (action) {
        case MenuAction::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
        case MenuAction::Cut: return WEBKIT_EDITING_COMMAND_CUT;
        case MenuAction::Copy: return WEBKIT_EDITING_COMMAND_COPY;
        case MenuAction::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
        case MenuAction::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
        default: return std::nullopt;
    }
}

class GtkMenus final : public Menus {
public:
    explicit GtkMenus(std::filesystem::path iconDir) : iconDir_(std::move(iconDir)) {}
    ~GtkMenus() override { detach(); }

    std::unique_ptr<StatusItem> makeStatusItem(const std::string& title, const std::vector<MenuItem>& menu,
                                               MenuChoice chosen) override {
        return std::make_unique<TrayItem>(title, menu, std::move(chosen), iconDir_);
    }

    void setPanelShortcuts(const std::vector<Menu>& menus, MenuChoice chosen) override {
        shortcuts_ = menus;
        chosen_ = std::move(chosen);
        install();
    }

    void attachShortcuts(GtkWidget* page) {
        page_ = page;
        install();
    }

private:
    // The menu's key equivalents become accelerators of the window holding the page.
    void install() {
        if (!page_) return;
        GtkWidget* window = gtk_widget_get_toplevel(page_);
        if (!GTK_IS_WINDOW(window)) return;
        detach();
        window_ = window;
        // The panel goes before the platform does: forget it when it is finalized.
        g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
        accel_.reset(gtk_accel_group_new());
        for (const Menu& menu : shortcuts_) {
            for (const MenuItem& item : menu.items) {
                if (guint key = keyvalOf(item.ctrlKey)) {
                    gtk_accel_group_connect(accel_.get(), key, kCommand, GtkAccelFlags(0),
                                            g_cclosure_new(G_CALLBACK(pressed), new Choice{item, &shortcut_},
                                                           freeChoice));
                }
            }
        }
        gtk_window_add_accel_group(GTK_WINDOW(window_), accel_.get());
    }

    void detach() {
        if (window_) {
            gtk_window_remove_accel_group(GTK_WINDOW(window_), accel_.get());
            g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            window_ = nullptr;
        }
        accel_.reset();
    }

    static gboolean pressed(GtkAccelGroup*, GObject*, guint, GdkModifierType, Choice* choice) {
        (*choice->chosen)(choice->item);
        return TRUE;
    }

    void runShortcut(const MenuItem& item) {
        if (auto command = editingCommand(item.action)) {
            if (WebKitWebView* view = webViewIn(page_)) webkit_web_view_execute_editing_command(view, *command);
        } else if (chosen_) {
            chosen_(item);
        }
    }

    std::filesystem::path iconDir_;
    std::vector<Menu> shortcuts_;
    MenuChoice chosen_;
    MenuChoice shortcut_ = [this](const MenuItem& item) { runShortcut(item); };
    GtkWidget* page_ = nullptr;
    GtkWidget* window_ = nullptr;
    GObjectPtr<GtkAccelGroup> accel_;
};

}  // namespace

std::unique_ptr<Menus> makeMenus(const std::filesystem::path& iconDir) { return std::make_unique<GtkMenus>(iconDir); }

void attachShortcuts(Menus& menus, GtkWidget* page) { static_cast<GtkMenus&>(menus).attachShortcuts(page); }

}  // namespace ostrel::linux_desktop
