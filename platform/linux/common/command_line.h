#pragma once
// What `ostrel` is asked on its command line, read before anything else
// starts, so a flag is answered even while another Ostrel runs.
#include <glib.h>

#include <optional>
#include <string>

namespace ostrel::linux_desktop {

// Reads and removes Ostrel's and GTK's options from argv and carries out
// the ones that end the process (--help, --version, --autostart, --action,
// a wrong option). Returns the exit code for those, none to start the app.
std::optional<int> runCommandLine(int& argc, char**& argv);

// A translated format filled in, for messages whose translation may move the
// words around the blanks.
std::string fill(const char* format, ...) G_GNUC_PRINTF(1, 2);

// The exit code of a command line Ostrel cannot read.
inline constexpr int kUsageError = 2;

}  // namespace ostrel::linux_desktop
