// The folder chooser, the alert and the question: GTK dialogs, modal, kept above the
// always-on-top panel and given the keyboard when they open.
#include <gdk/gdkx.h>

#include <glib/gi18n-lib.h>

#include "platform/linux/common/common.h"

namespace ostrel::linux_desktop {
namespace {

// Destroys the dialog however its run ends.
using DialogPtr = UniqueCPtr<GtkWidget, gtk_widget_destroy>;

// X11 has no application activation: a window comes to the front with the
// server's current time, which no focus-stealing rule refuses.
void presentInFront(GtkWidget* dialog) {
    GtkWindow* w = GTK_WINDOW(dialog);
    gtk_window_set_keep_above(w, TRUE);
    gtk_window_set_modal(w, TRUE);
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    gtk_widget_realize(dialog);
    GdkWindow* gdk = gtk_widget_get_window(dialog);
    const bool x11 = gdk && GDK_IS_X11_WINDOW(gdk);
    const guint32 now = x11 ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
    if (x11) gdk_x11_window_set_user_time(gdk, now);
    gtk_window_present_with_time(w, now);
}

void answered(GtkDialog*, int response, std::optional<int>* answer) {
    *answer = response;
    gtk_main_quit();
}

// Runs the dialog in a main loop of its own until it is answered. Quitting
// the app while it is open ends that loop instead of the app's, so the
// request is passed on: the dialog counts as cancelled and the app still quits.
int runInFront(GtkWidget* dialog) {
    std::optional<int> answer;
    const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(answered), &answer);
    presentInFront(dialog);
    gtk_main();
    g_signal_handler_disconnect(dialog, handler);
    if (!answer) {
        gtk_main_quit();
        return GTK_RESPONSE_CANCEL;
    }
    return *answer;
}

class GtkDialogs final : public Dialogs {
public:
    std::optional<std::filesystem::path> chooseFolder(const std::string& title, const std::string& message) override {
        if (raiseOpen()) return std::nullopt;
        DialogPtr dialog(gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                     _("_Cancel"), GTK_RESPONSE_CANCEL, _("_Choose"),
                                                     GTK_RESPONSE_ACCEPT, nullptr));
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
        gtk_file_chooser_set_select_multiple(chooser, FALSE);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        // Without a folder to start in, GTK opens on recent files, where no folder can be chosen.
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
        gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_ACCEPT);
        addMessage(dialog.get(), message);
        if (run(dialog.get()) != GTK_RESPONSE_ACCEPT) return std::nullopt;
        g_autofree char* folder = gtk_file_chooser_get_filename(chooser);
        if (!folder) return std::nullopt;
        return std::filesystem::path(folder);
    }

    void alert(const std::string& message, const std::string& informative) override {
        if (raiseOpen()) return;
        DialogPtr dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                                message.c_str()));
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog.get()), "%s", informative.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog.get()), "Ostrel");
        // Without it Return would answer nothing.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_OK);
        run(dialog.get());
    }

    bool confirm(const std::string& message, const std::string& informative, const std::string& yes) override {
        if (raiseOpen()) return false;
        DialogPtr dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                                message.c_str()));
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog.get()), "%s", informative.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog.get()), "Ostrel");
        gtk_dialog_add_buttons(GTK_DIALOG(dialog.get()), _("_Cancel"), GTK_RESPONSE_CANCEL, yes.c_str(),
                               GTK_RESPONSE_ACCEPT, nullptr);
        // The user chose the menu item for this: Return says yes.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_ACCEPT);
        return run(dialog.get()) == GTK_RESPONSE_ACCEPT;
    }

private:
    // A second dialog while one is open would stack loops inside loops: the
    // open one comes to the front instead, and the new request is dropped.
    bool raiseOpen() {
        if (open_) presentInFront(open_);
        return open_ != nullptr;
    }

    int run(GtkWidget* dialog) {
        open_ = dialog;
        const int response = runInFront(dialog);
        open_ = nullptr;
        return response;
    }

    static void addMessage(GtkWidget* dialog, const std::string& message) {
        GtkWidget* label = gtk_label_new(message.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_widget_set_margin_start(label, 12);
        gtk_widget_set_margin_top(label, 8);
        GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(box), label, 0);
        gtk_widget_show(label);
    }

    GtkWidget* open_ = nullptr;
};

}  // namespace

std::unique_ptr<Dialogs> makeDialogs() { return std::make_unique<GtkDialogs>(); }

}  // namespace ostrel::linux_desktop
