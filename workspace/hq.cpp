// The HQ digest handed to the page, its refresh, and the notes of tasks done.
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "app/app_delegate.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "workspace/hq_digest.h"

namespace ostrel {
namespace {

// The dashboard's text; empty when there is none.
std::string dashboardText(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return {};
    return readFile(*folder / "dashboards" / "command-center.html").value_or("");
}

class AppendOnly {
public:
    // Opens an existing file only: the inbox is the user's, never created here.
    explicit AppendOnly(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {}
    ~AppendOnly() {
        if (fd_ >= 0) ::close(fd_);
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;

    bool write(std::string_view bytes) {
        while (fd_ >= 0 && !bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return fd_ >= 0;
    }

private:
    int fd_;
};

}  // namespace

// Always a digest, even without a workspace: the page reads it by member.
std::optional<std::string> AppDelegate::hqJSON() const {
    const Json digest = hqDigest(dashboardText(claudeFolder()), platform.clock().now());
    return writeJson(digest).value_or("null");
}

void AppDelegate::refreshHQ() {
    if (!web) return;
    evaluate("window.TAVIK&&TAVIK.hq(" + *hqJSON() + ")");
}

void AppDelegate::noteHQDone(const std::string& id, const std::string& title) {
    auto folder = claudeFolder();
    if (!folder) return;
    const std::string stamp = localTime(platform.clock().now(), "%Y-%m-%d %H:%M");
    const std::string note = "\n- Ostrel: DONE " + id + " \u2014 " + title + " (" + stamp + ")\n";
    AppendOnly inbox(*folder / "TASK-INBOX.md");
    if (!inbox.write(note)) g_debug("task note for %s not written", id.c_str());
}

}  // namespace ostrel
