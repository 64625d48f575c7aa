#include "platform/linux/common/command_line.h"

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <cstdarg>
#include <string>

#include "base/app_identity.h"
#include "platform/linux/common/common.h"

#ifndef OSTREL_VERSION
#error "OSTREL_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace ostrel::linux_desktop {
namespace {

int usageError(const char* what) {
    g_printerr("ostrel: %s\n%s\n", what, _("Try \"ostrel --help\" for the options."));
    return kUsageError;
}

int switchLoginStart(const std::string& value) {
    if (value != "on" && value != "off") return usageError(_("--autostart takes \"on\" or \"off\""));
    const bool on = value == "on";
    auto entry = makeLoginStart();
    const auto path = autostartEntryPath();
    if (!entry->setEnabled(on)) {
        g_printerr("ostrel: %s\n", fill(on ? _("cannot write %s") : _("cannot remove %s"), path.c_str()).c_str());
        return 1;
    }
    g_print("%s\n", fill(on ? _("Ostrel will start at login (%s).") : _("Ostrel will not start at login (%s removed)."),
                         path.c_str())
                        .c_str());
    return 0;
}

int askRunningOstrel(const std::string& action) {
    if (action != "show" && action != "block" && action != "space") {
        return usageError(_("--action takes \"show\", \"block\" or \"space\""));
    }
    std::string error;
    if (!sendRemoteAction(action, error)) {
        g_printerr("ostrel: %s\n", fill(_("no running Ostrel took \"%s\": %s"), action.c_str(), error.c_str()).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

std::string fill(const char* format, ...) {
    va_list args;
    va_start(args, format);
    g_autofree gchar* text = g_strdup_vprintf(format, args);
    va_end(args);
    return text;
}

std::optional<int> runCommandLine(int& argc, char**& argv) {
    gboolean version = FALSE;
    g_autofree gchar* autostart = nullptr;
    g_autofree gchar* action = nullptr;
    const GOptionEntry entries[] = {
        {"version", 'V', 0, G_OPTION_ARG_NONE, &version, N_("Print the version and exit"), nullptr},
        {"autostart", 0, 0, G_OPTION_ARG_STRING, &autostart, N_("Start Ostrel at login, or stop doing so"), "on|off"},
        {"action", 0, 0, G_OPTION_ARG_STRING, &action,
         N_("Ask the running Ostrel to show its panel, open its card (as Ctrl+Alt+B does) or strike (as Space does)"),
         "show|block|space"},
        {},
    };
    g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
    g_option_context_set_translation_domain(context, GETTEXT_PACKAGE);
    g_option_context_set_summary(context,
                                 _("A focus coach in the corner of the screen. Without options, starts Ostrel, or\n"
                                   "shows the panel of the Ostrel already running in this session."));
    g_option_context_add_main_entries(context, entries, GETTEXT_PACKAGE);
    // GTK's own options (--display and the rest), without opening a display yet.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    g_autoptr(GError) error = nullptr;
    if (!g_option_context_parse(context, &argc, &argv, &error)) return usageError(error->message);
    if (argc > 1) {
        return usageError(fill(_("unexpected argument \"%s\""), argv[1]).c_str());
    }
    if (version) {
        g_print("%s %s\n", kAppName, OSTREL_VERSION);
        return 0;
    }
    if (autostart && action) return usageError(_("--autostart and --action go alone"));
    if (autostart) return switchLoginStart(autostart);
    if (action) return askRunningOstrel(action);
    return std::nullopt;
}

}  // namespace ostrel::linux_desktop
