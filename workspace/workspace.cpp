#include "workspace/workspace.h"

#include <glib.h>
#include <glib/gi18n-lib.h>

#include "base/files.h"
#include "base/local_time.h"
#include "base/stored_names.h"
#include "timelog/time_log_merge.h"
#include "workspace/hq_digest.h"

namespace ostrel {
namespace {

constexpr ReadLimits kDashboardLimit{.maxBytes = size_t(256) << 20};

std::optional<std::filesystem::path> existing(const std::optional<std::string>& path) {
    std::error_code ec;
    if (!path || path->empty() || !std::filesystem::exists(*path, ec)) return std::nullopt;
    return std::filesystem::path(*path);
}

// The dashboard's text; empty when there is none.
std::string dashboardText(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return {};
    return readFile(*folder / stored::kDashboard, kDashboardLimit).value_or("");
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

}  // namespace

std::optional<std::filesystem::path> organizerIn(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return std::nullopt;
    return *folder / stored::kOrganizerFolder;
}

std::optional<std::filesystem::path> FolderChoice::resolve() const {
    if (auto folder = existing(chosen)) return folder;
    return existing(shipped);
}

Workspace::Workspace(MainLoop& loop, const Clock& clock, Settings& settings, Dialogs& dialogs, PageCalls& page)
    : loop_(loop), clock_(clock), settings_(settings), dialogs_(dialogs), page_(page) {}

void Workspace::start() {
    tasksTimer_ = loop_.every(std::chrono::milliseconds(600'000), [this] { refreshTasks(); });
    sweepTimer_ = loop_.every(std::chrono::milliseconds(60'000), [this] { readForPage({.sweep = true}); });
}

FolderChoice Workspace::folderChoice() const {
    return {settings_.userString(stored::kWorkspaceFolderChoice),
            settings_.packageString(stored::kWorkspaceFolderInfo)};
}

std::optional<std::filesystem::path> Workspace::folderPath() const { return folderChoice().resolve(); }

std::optional<std::filesystem::path> Workspace::organizerPath() const { return organizerIn(folderPath()); }

std::string Workspace::hqDigestJson() const {
    const Json digest = hqDigest(dashboardText(folderPath()), clock_.now());
    return writeJson(digest).value_or("null");
}

void Workspace::refreshTasks() {
    if (refreshed_) refreshed_();
    readForPage({.tasks = true});
}

// The dashboard can be large and the folder sit on a stalled mount: the
// files are read off the main loop, and what they give is sent from it. An
// answer that comes after a newer one is dropped, so a slow read of an old
// folder never replaces what the page has from the new one.
void Workspace::readForPage(Wanted wanted) {
    MainLoop& loop = loop_;
    loop.background([choice = folderChoice(), now = clock_.now(), wanted, read = ++readsAsked_, &loop,
                     alive = std::weak_ptr<const bool>(alive_), this] {
        const auto folder = choice.resolve();
        std::optional<Json> digest;
        if (wanted.tasks) digest = hqDigest(dashboardText(folder), now);
        std::optional<InboxSweep> sweep;
        if (wanted.sweep) sweep = newestSweep(organizerIn(folder));
        loop.post([digest = std::move(digest), sweep = std::move(sweep), folder, wanted, read, alive, this] {
            if (alive.expired()) return;
            if (wanted.tasks && read > tasksSent_) {
                tasksSent_ = read;
                page_.call("TAVIK.hq", *digest);
                if (wanted.chosen && folder) page_.call("TAVIK.folder", Json{{"path", folder->string()}});
            }
            if (wanted.sweep && read > sweepsLooked_) {
                sweepsLooked_ = read;
                if (sweep) offerSweep(*sweep);
            }
        });
    });
}

void Workspace::chooseFolder() {
    auto folder = dialogs_.chooseFolder(_("Choose your CLAUDE folder"),
                                        _("Pick the folder that contains dashboards/command-center.html"));
    if (!folder) return;
    if (!settings_.setUserString(stored::kWorkspaceFolderChoice, folder->string())) {
        g_debug("could not store the chosen folder");
        return;
    }
    if (refreshed_) refreshed_();
    if (chosen_) chosen_();
    readForPage({.tasks = true, .chosen = true});
}

std::string Workspace::doneNote(const std::string& id, const std::string& title) const {
    const std::string stamp = localTime(clock_.now(), "%Y-%m-%d %H:%M");
    return std::string(kDoneMark) + oneLine(id) + " \u2014 " + oneLine(title) + " (" + stamp + ")";
}

void Workspace::pageReady() {
    // Reset now, not with the answer: a check already under way may be the
    // one that brings the sweep to the new page.
    sweepSent_ = false;
    if (refreshed_) refreshed_();
    readForPage({.tasks = true, .sweep = true});
}

std::optional<InboxSweep> newestSweep(const std::optional<std::filesystem::path>& organizer) {
    if (!organizer) return std::nullopt;
    auto file = lastNamed(*organizer, stored::kSweepPrefix, ".json");
    if (!file) return std::nullopt;
    auto text = readFile(*file);
    auto sweep = text ? readJson(*text) : std::nullopt;
    if (!sweep) {
        if (text) g_debug("sweep %s is not JSON the reader takes; not shown", file->c_str());
        return std::nullopt;
    }
    return InboxSweep{file->filename().string(), std::move(*sweep)};
}

// The newest sweep goes to the page once per page load, and again when a newer appears.
void Workspace::offerSweep(const InboxSweep& sweep) {
    const std::string& name = sweep.name;
    const auto previous = settings_.userString(stored::kLastSweepSeen);
    bool isNew = false;
    if (previous == name) {
        if (sweepSent_) return;
    } else {
        settings_.setUserString(stored::kLastSweepSeen, name);
        isNew = previous.has_value();
    }
    // Marked before sending, so a failed send is not retried under the same name.
    sweepSent_ = true;
    page_.call("TAVIK.sweep", sweep.value, isNew);
}

}  // namespace ostrel
