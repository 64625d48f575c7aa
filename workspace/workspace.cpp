#include "workspace/workspace.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/local_time.h"
#include "workspace/hq_digest.h"

namespace ostrel {
namespace {

constexpr const char* kLastSweepSeen = "lastSweepSeen";
constexpr ReadLimits kDashboardLimit{.maxBytes = size_t(256) << 20};

std::optional<std::filesystem::path> existing(const std::optional<std::string>& path) {
    std::error_code ec;
    if (!path || path->empty() || !std::filesystem::exists(*path, ec)) return std::nullopt;
    return std::filesystem::path(*path);
}

// The dashboard's text; empty when there is none.
std::string dashboardText(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return {};
    return readFile(*folder / "dashboards" / "command-center.html", kDashboardLimit).value_or("");
}

// The note is one line of the user's inbox: the dashboard's id and title
// cannot start lines or headings of their own.
std::string oneLine(std::string text) {
    for (char& c : text)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = ' ';
    // U+2028 and U+2029 break lines in some editors too.
    for (const char* separator : {"\u2028", "\u2029", "\u0085"}) {
        for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at)) {
            text.replace(at, std::string_view(separator).size(), " ");
        }
    }
    return text;
}

class AppendOnly {
public:
    // Opens an existing file only: the inbox is the user's, never created
    // here. Only a regular file: a FIFO would hold the app until read.
    explicit AppendOnly(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            g_debug("%s is not a regular file; no note written", file.c_str());
            ::close(fd_);
            fd_ = -1;
        }
    }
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

Workspace::Workspace(Platform& platform, PageCalls& page) : platform_(platform), page_(page) {}

void Workspace::start() {
    tasksTimer_ = platform_.loop().every(std::chrono::milliseconds(600'000), [this] { refreshTasksInBackground(); });
    sweepTimer_ = platform_.loop().every(std::chrono::milliseconds(60'000), [this] { checkSweepsInBackground(); });
}

std::optional<std::filesystem::path> Workspace::folderPath() const {
    if (auto chosen = existing(platform_.settings().userString("claudeFolder"))) return chosen;
    return existing(platform_.settings().packageString("TavikClaudeFolder"));
}

std::optional<std::filesystem::path> Workspace::organizerPath() const {
    auto folder = folderPath();
    if (!folder) return std::nullopt;
    return *folder / "00_ADMIN" / "ostrel" / "organizer";
}

std::string Workspace::hqDigestJson() const {
    const Json digest = hqDigest(dashboardText(folderPath()), platform_.clock().now());
    return writeJson(digest).value_or("null");
}

void Workspace::refreshTasks() {
    page_.call("TAVIK.hq", hqDigest(dashboardText(folderPath()), platform_.clock().now()));
}

// The dashboard can be large or sit on a slow mount: it is read and digested
// off the main loop, and the digest sent from it.
void Workspace::refreshTasksInBackground() {
    MainLoop& loop = platform_.loop();
    loop.background([folder = folderPath(), now = platform_.clock().now(), &loop,
                     alive = std::weak_ptr<const bool>(alive_), this] {
        Json digest = hqDigest(dashboardText(folder), now);
        loop.post([digest = std::move(digest), alive, this] {
            if (!alive.expired()) page_.call("TAVIK.hq", digest);
        });
    });
}

void Workspace::chooseFolder() {
    auto folder = platform_.dialogs().chooseFolder("Choose your CLAUDE folder",
                                                   "Pick the folder that contains dashboards/command-center.html");
    if (!folder) return;
    if (!platform_.settings().setUserString("claudeFolder", folder->string())) {
        g_debug("could not store the chosen folder");
        return;
    }
    refreshTasks();
}

void Workspace::noteTaskDone(const std::string& id, const std::string& title) {
    auto folder = folderPath();
    if (!folder) return;
    const std::string stamp = localTime(platform_.clock().now(), "%Y-%m-%d %H:%M");
    std::string note = "\n- Ostrel: DONE " + oneLine(id) + " \u2014 " + oneLine(title) + " (" + stamp + ")\n";
    // Written off the main loop: the inbox may sit on a slow or stalled mount.
    platform_.loop().background([file = *folder / "TASK-INBOX.md", note = std::move(note), id = oneLine(id)] {
        AppendOnly inbox(file);
        if (!inbox.write(note)) g_debug("task note for %s not written", id.c_str());
    });
}

void Workspace::pageReady() {
    refreshTasks();
    sweepSent_ = false;
    checkSweeps();
}

std::optional<InboxSweep> newestSweep(const std::optional<std::filesystem::path>& organizer) {
    if (!organizer) return std::nullopt;
    auto file = lastNamed(*organizer, "inbox-sweep-", ".json");
    if (!file) return std::nullopt;
    auto text = readFile(*file);
    auto sweep = text ? readJson(*text) : std::nullopt;
    if (!sweep) {
        if (text) g_debug("sweep %s is not JSON the reader takes; not shown", file->c_str());
        return std::nullopt;
    }
    return InboxSweep{file->filename().string(), std::move(*sweep)};
}

void Workspace::checkSweeps() { offerSweep(newestSweep(organizerPath())); }

void Workspace::checkSweepsInBackground() {
    MainLoop& loop = platform_.loop();
    loop.background([organizer = organizerPath(), &loop, alive = std::weak_ptr<const bool>(alive_), this] {
        auto sweep = newestSweep(organizer);
        if (!sweep) return;
        loop.post([sweep = std::move(sweep), alive, this] {
            if (!alive.expired()) offerSweep(sweep);
        });
    });
}

// The newest sweep goes to the page once per page load, and again when a newer appears.
void Workspace::offerSweep(const std::optional<InboxSweep>& sweep) {
    if (!sweep) return;
    const std::string& name = sweep->name;
    const auto previous = platform_.settings().userString(kLastSweepSeen);
    bool isNew = false;
    if (previous == name) {
        if (sweepSent_) return;
    } else {
        platform_.settings().setUserString(kLastSweepSeen, name);
        isNew = previous.has_value();
    }
    // Marked before sending, so a failed send is not retried under the same name.
    sweepSent_ = true;
    page_.call("TAVIK.sweep", sweep->value, isNew);
}

}  // namespace ostrel
