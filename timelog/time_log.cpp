#include "timelog/time_log.h"

#include <glib.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/files.h"
#include "base/stored_names.h"
#include "timelog/conflict_copies.h"
#include "timelog/journal.h"
#include "timelog/time_log_merge.h"
#include "timelog/time_log_splice.h"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

// The journal's recent part covers every record a sync tool could still be
// carrying; the whole of it is folded at start and every ten minutes.
constexpr size_t kRecentJournal = size_t(64) << 10;
constexpr auto kLockPatience = std::chrono::seconds(5);
// Another writer that keeps replacing the log between our read and our
// rename gets this many tries before the records wait for the next fold.
constexpr int kRounds = 5;
constexpr int kCarriedRounds = 100;
constexpr auto kRetry = std::chrono::milliseconds(30'000);
constexpr double kNotesKeptMs = 24 * 3600 * 1000.0;

std::optional<fs::path> logIn(const std::optional<fs::path>& folder) {
    if (!folder) return std::nullopt;
    return *folder / stored::kTimeLog;
}

// Other tools can make the log as big as they like; a log over this is not
// parsed whole (ten times its size in memory) but spliced into.
constexpr size_t kMergeInMemory = size_t(16) << 20;
constexpr ReadLimits kLogLimits{.maxBytes = size_t(1) << 30};

// The last version of the log this process wrote, with what a scan of it
// would find. A log still in that version is in the layout the full merge
// writes and needs no parse: the records are spliced in at once, with the
// same bytes as the full merge at a fraction of the cost.
class OwnWrite {
public:
    void remember(const std::optional<FileIdentity>& identity, std::optional<LogScan> scan) {
        std::lock_guard lock(mutex_);
        last_ = identity;
        scan_ = std::move(scan);
    }
    bool is(const std::optional<FileIdentity>& identity) {
        std::lock_guard lock(mutex_);
        return identity && last_ == identity;
    }
    std::optional<LogScan> scan(const std::optional<FileIdentity>& identity) {
        std::lock_guard lock(mutex_);
        if (!identity || last_ != identity) return std::nullopt;
        return scan_;
    }

private:
    std::mutex mutex_;
    std::optional<FileIdentity> last_;
    std::optional<LogScan> scan_;
};
OwnWrite ownWrite;

struct LogRead {
    std::optional<std::string> text;  // none: no file
    std::optional<FileIdentity> identity;
    bool unreadable = false;
    // Only for a log too big for the full merge, or one we wrote last.
    std::optional<LogScan> scan;
    bool scanned = false;

    bool own() const { return ownWrite.is(identity); }
    bool spliced() const { return text && (text->size() > kMergeInMemory || own()); }
    std::optional<LogScan>& scanned_() {
        if (!scanned) {
            scan = ownWrite.scan(identity);
            if (!scan || !locateIn(*text, *scan)) scan = scanLog(*text);
        }
        scanned = true;
        return scan;
    }
    std::optional<std::string> running() {
        if (!text) return std::nullopt;
        if (!spliced()) return runningProject(*text);
        return scanned_() ? scan->running : std::nullopt;
    }
};

LogRead readLog(const fs::path& file) {
    LogRead read;
    if (existsUnreadable(file, kLogLimits)) {
        read.unreadable = true;
        return read;
    }
    read.text = readFile(file, kLogLimits, &read.identity);
    if (!read.text && identityOf(file)) read.unreadable = true;  // appeared and went unreadable meanwhile
    return read;
}

// The records folded into the log as read: spliced into its text where
// that is how it must or may be done, else by the full merge. The scan of
// the result comes back for the next append.
std::optional<FoldedLog> foldInto(LogRead& log, const std::vector<SortedJson>& records, double nowMs,
                                  std::optional<LogScan>& after) {
    after.reset();
    if (log.spliced()) {
        if (auto& scan = log.scanned_()) {
            auto spliced = spliceSessions(*log.text, *scan, records, nowMs, !log.own());
            if (spliced) {
                after = std::move(scan);
                after->added(spliced->added);
            }
            log.scanned = false;
            if (spliced || log.text->size() > kMergeInMemory) return spliced;
        } else if (log.text->size() > kMergeInMemory) {
            return std::nullopt;
        }
    }
    return foldSessions(log.text, records, nowMs);
}

class Fold {
public:
    explicit Fold(const FoldRequest& request) : request_(request) {}

    FoldOutcome run() {
        if (!request_.folder) {
            if (request_.folderExpected) waitOutside(freshLines(std::nullopt));
            outcome_.pending += int(spooledSessions());
            return outcome_;
        }
        const fs::path log = *logIn(request_.folder);
        std::error_code ec;
        if (!request_.sessions.empty()) fs::create_directories(log.parent_path(), ec);
        auto lock = fs::is_directory(log.parent_path(), ec) ? FileLock::take(log.string() + ".lock", kLockPatience)
                                                            : std::nullopt;
        LogRead current = readLog(log);
        journal(freshLines(current.running()));
        foldLog(log, std::move(current));
        foldInbox(*request_.folder / stored::kTaskInbox);
        return outcome_;
    }

private:
    // The request's records as journal lines; a block of the project another
    // tool is timing right now is that tool's to record.
    std::string freshLines(const std::optional<std::string>& running) const {
        std::string lines;
        for (const auto& s : request_.sessions)
            if (!running || s.value("p", std::string()) != *running) lines += journalSession(s);
        for (const auto& n : request_.notes) lines += journalDone(n, request_.nowMs);
        return lines;
    }

    size_t spooledSessions() const {
        auto text = readFile(request_.spool);
        return text ? readJournal(*text).sessions.size() : 0;
    }

    // Keeps lines outside the workspace until it can take them.
    void waitOutside(const std::string& lines) {
        if (lines.empty()) return;
        std::error_code ec;
        fs::create_directories(request_.spool.parent_path(), ec);
        if (!appendDurably(request_.spool, lines)) {
            g_debug("records kept in memory only: %s cannot be written", request_.spool.c_str());
            outcome_.unsaved = true;
        }
    }

    void journal(const std::string& fresh) {
        const fs::path file = journalIn(*request_.folder, request_.machineId);
        const std::string waiting = readFile(request_.spool).value_or("");
        const std::string lines = waiting + fresh;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        journaled_ = lines.empty() || appendDurably(file, lines);
        if (journaled_) {
            if (!waiting.empty()) fs::remove(request_.spool, ec);
        } else {
            waitOutside(fresh);
        }
        auto text = request_.whole ? readFile(file, {.maxBytes = size_t(1) << 30}) : readTail(file, kRecentJournal);
        entries_ = readJournal(text.value_or(""));
        // What could not be journaled still goes into the shared files.
        if (!journaled_) {
            auto extra = readJournal(lines);
            entries_.sessions.insert(entries_.sessions.end(), extra.sessions.begin(), extra.sessions.end());
            entries_.notes.insert(entries_.notes.end(), extra.notes.begin(), extra.notes.end());
        }
    }

    void mark(const std::string& noted) {
        if (!journaled_ || !appendDurably(journalIn(*request_.folder, request_.machineId), journalNoted(noted)))
            g_debug("task note written but not marked in the journal");
    }

    void attention(std::string text) {
        if (!outcome_.attention) outcome_.attention = std::move(text);
    }

    void foldLog(const fs::path& log, LogRead current) {
        std::vector<SortedJson> records = entries_.sessions;
        std::unordered_set<std::string> own;
        for (const auto& s : records) own.insert(sessionKey(s));
        std::vector<fs::path> copies;
        for (const auto& copy : conflictCopiesOf(log)) {
            auto text = readFile(copy);
            auto sessions = text ? sessionsOf(*text) : std::nullopt;
            if (!sessions) {
                attention("The time log's conflict copy " + copy.filename().string() +
                          " is not a time log Ostrel can read; it was left in place.");
                continue;
            }
            for (auto& s : *sessions) records.push_back(std::move(s));
            copies.push_back(copy);
        }
        std::optional<FoldedLog> folded;
        // Records swapped out of another writer's version exist nowhere else:
        // they are carried until they are in, however many rounds that takes.
        std::unordered_set<std::string> carried;
        for (int round = 0; (round < kRounds || (!carried.empty() && round < kCarriedRounds)) && !current.unreadable;
             ++round) {
            std::optional<LogScan> scanAfter;
            auto attempt = foldInto(current, records, request_.nowMs, scanAfter);
            if (!attempt) break;
            if (!attempt->text) {
                folded = std::move(attempt);
                break;
            }
            std::error_code ec;
            fs::create_directories(log.parent_path(), ec);
            std::optional<std::string> displaced;
            const Replaced result = replaceFileIfUnchanged(log, *attempt->text, current.identity, &displaced);
            // Another writer's version, swapped out at the moment ours went in:
            // its sessions are folded back in with the next round.
            if (auto theirs = displaced ? sessionsOf(*displaced) : std::nullopt) {
                for (auto& s : *theirs) {
                    carried.insert(sessionKey(s));
                    records.push_back(std::move(s));
                }
            }
            if (result == Replaced::done) {
                outcome_.wrote = true;
                ownWrite.remember(identityOf(log), std::move(scanAfter));
                folded = std::move(attempt);
            }
            if (result != Replaced::changed) break;
            current = readLog(log);
        }
        if (!folded) {
            waitFor(log, current, own);
            return;
        }
        for (const auto& key : folded->added)
            if (!own.contains(key) && !carried.contains(key)) ++outcome_.added;
        // Every record of every copy is in the log now.
        for (const auto& copy : copies) {
            std::error_code ec;
            if (!fs::remove(copy, ec) && ec)
                g_debug("conflict copy %s merged but kept: %s", copy.c_str(), ec.message().c_str());
        }
    }

    // Counts what the log lacks of this computer's records, and says why
    // when the log is not one Ostrel can add to.
    void waitFor(const fs::path& log, const LogRead& current, std::unordered_set<std::string> own) {
        const bool big = current.text && current.text->size() > kMergeInMemory;
        std::optional<std::unordered_set<std::string>> keys;
        if (big) {
            if (auto scan = scanLog(*current.text)) keys = heldOf(*scan, entries_.sessions);
        } else if (auto sessions = current.text ? sessionsOf(*current.text) : std::nullopt) {
            keys.emplace();
            for (const auto& s : *sessions) keys->insert(sessionKey(s));
        }
        if (keys)
            for (const auto& key : *keys) own.erase(key);
        outcome_.pending += int(own.size());
        const std::string name = log.filename().string();
        if (current.unreadable || (current.text && !keys && !big))
            attention("The time log " + name +
                      " is not a time log Ostrel can add to; your blocks wait in Ostrel's journal.");
        else if (big && !keys)
            attention("The time log " + name +
                      " is too big to merge in memory, and Ostrel cannot add to it in place (is it a time log, "
                      "with an id on every session?); your blocks wait in Ostrel's journal.");
    }

    // The inbox is the user's: appended to, never created or rewritten. A
    // note that a sync tool or another writer dropped soon after it was
    // written is written again; past a day the inbox's lines are the
    // user's to keep or clear, so one gone then stays gone.
    void foldInbox(const fs::path& inbox) {
        std::vector<const JournalNote*> due;
        for (const auto& note : entries_.notes)
            if (!note.noted || note.at >= request_.nowMs - kNotesKeptMs) due.push_back(&note);
        auto text = readFile(inbox);
        if (!text) {
            // Without an inbox the note is dropped, as it always was.
            for (const auto* note : due) {
                if (note->noted) continue;
                if (!identityOf(inbox)) mark(note->line);
                else ++outcome_.pending;
            }
            return;
        }
        auto add = [&](const std::string& lines) {
            if (lines.empty()) return true;
            if (!appendDurably(inbox, lines, false)) return false;
            *text += lines;
            return true;
        };
        for (const auto* note : due) {
            if (!add(foldInboxCopy(*text, "\n" + note->line + "\n").append)) ++outcome_.pending;
            else if (!note->noted) mark(note->line);
        }
        for (const auto& copy : conflictCopiesOf(inbox)) {
            auto copyText = readFile(copy);
            if (!copyText) continue;
            const FoldedInbox folded = foldInboxCopy(*text, *copyText);
            if (!add(folded.append)) continue;
            std::error_code ec;
            if (!folded.otherLines) fs::remove(copy, ec);
            else
                attention(inbox.filename().string() + "'s conflict copy " + copy.filename().string() +
                          " has lines of its own; it was left for you to merge.");
        }
    }

    const FoldRequest& request_;
    FoldOutcome outcome_;
    JournalEntries entries_;
    bool journaled_ = false;
};

std::string configIn(const std::optional<fs::path>& file) {
    auto text = file ? readFile(*file, kLogLimits) : std::nullopt;
    auto config = text ? timeConfigOf(*text) : std::nullopt;
    return writeJson(config.value_or(Json::object())).value_or("null");
}

}  // namespace

FoldOutcome foldRecords(const FoldRequest& request) { return Fold(request).run(); }

TimeLog::TimeLog(MainLoop& loop, const Clock& clock, const Settings& settings, std::string machineId,
                 Workspace& workspace, PageCalls& page)
    : loop_(loop),
      clock_(clock),
      settings_(settings),
      machineId_(std::move(machineId)),
      workspace_(workspace),
      page_(page) {
    workspace.onRefresh([this] { refresh(); });
}

void TimeLog::refresh() { fold({}, {}, true); }

std::optional<fs::path> TimeLog::path() const { return logIn(workspace_.folderPath()); }

void TimeLog::append(const Json& entry) {
    if (auto session = sessionFor(entry)) fold({std::move(*session)}, {}, false);
}

void TimeLog::noteDone(const std::string& line) { fold({}, {line}, false); }

// The workspace may sit on a stalled mount: the files are read, merged and
// written off the main loop, and what came of it is told from it.
void TimeLog::fold(std::vector<SortedJson> sessions, std::vector<std::string> notes, bool whole) {
    const FolderChoice choice = workspace_.folderChoice();
    FoldRequest request{.folder = std::nullopt,
                        .folderExpected = (choice.chosen && !choice.chosen->empty()) ||
                                          (choice.shipped && !choice.shipped->empty()),
                        .machineId = machineId_,
                        .spool = settings_.dataPath() / "waiting-records.jsonl",
                        .sessions = std::move(sessions),
                        .notes = std::move(notes),
                        .whole = whole,
                        .nowMs = clock_.seconds() * 1000};
    MainLoop& loop = loop_;
    loop.backgroundWrite([choice, request = std::move(request), folding = folding_, &loop,
                          alive = std::weak_ptr<const bool>(alive_), this]() mutable {
        std::lock_guard lock(*folding);
        request.folder = choice.resolve();
        FoldOutcome outcome = foldRecords(request);
        loop.post([outcome, request = std::move(request), alive, this]() mutable {
            if (alive.expired()) return;
            if (outcome.unsaved) {
                for (auto& s : request.sessions) unsavedSessions_.push_back(std::move(s));
                for (auto& n : request.notes) unsavedNotes_.push_back(std::move(n));
            }
            outcome.pending += int(unsavedSessions_.size() + unsavedNotes_.size());
            tell(outcome);
            // The log changes under a sync tool too: a refresh sends it afresh as well.
            if (outcome.wrote || request.whole) sendConfig();
            if (outcome.pending == 0) {
                retryTimer_.reset();
            } else if (!retryTimer_ || retried_) {
                retried_ = false;
                retryTimer_ = loop_.after(kRetry, [this] {
                    retried_ = true;
                    fold(std::exchange(unsavedSessions_, {}), std::exchange(unsavedNotes_, {}), false);
                });
            }
        });
    });
}

// The page counts blocks from the log: after each write and each refresh
// it gets the configuration afresh, read off the main loop, when it changed.
void TimeLog::sendConfig() {
    MainLoop& loop = loop_;
    loop.background([choice = workspace_.folderChoice(), &loop, alive = std::weak_ptr<const bool>(alive_), this] {
        std::string config = configIn(logIn(choice.resolve()));
        loop.post([config = std::move(config), alive, this] {
            if (alive.expired() || config == sentConfig_) return;
            sentConfig_ = config;
            page_.callWithWritten("TAVIK.time", config);
        });
    });
}

// One notice while the same records wait, and one for each batch that came
// in from another computer.
void TimeLog::tell(const FoldOutcome& outcome) {
    if (outcome.added == 0 && outcome.pending == told_.pending && outcome.attention == told_.attention) return;
    told_ = outcome;
    page_.call("TAVIK.timeLogNotice",
               Json{{"added", outcome.added},
                    {"pending", outcome.pending},
                    {"attention", outcome.attention ? Json(*outcome.attention) : Json(nullptr)}});
}

std::string TimeLog::configJson() const {
    sentConfig_ = configIn(path());
    return sentConfig_;
}

}  // namespace ostrel
