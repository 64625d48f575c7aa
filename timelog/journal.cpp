#include "timelog/journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/files.h"
#include "base/stored_names.h"
#include "base/unique_fd.h"

namespace ostrel {

std::filesystem::path journalIn(const std::filesystem::path& workspace, const std::string& machineId) {
    return workspace / stored::kOstrelFolder / ("journal-" + machineId + ".jsonl");
}

namespace {

std::string line(const char* kind, const SortedJson& value) {
    return SortedJson{{kind, value}}.dump(-1, ' ', false, SortedJson::error_handler_t::replace) + "\n";
}

}  // namespace

std::string journalSession(const SortedJson& session) { return line("session", session); }
std::string journalDone(const std::string& note, double atMs) {
    return SortedJson{{"done", note}, {"at", atMs}}.dump(-1, ' ', false, SortedJson::error_handler_t::replace) + "\n";
}
std::string journalNoted(const std::string& note) { return line("noted", note); }

JournalEntries readJournal(std::string_view text) {
    JournalEntries out;
    std::vector<std::string> noted;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view one = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        auto entry = readSortedJson(one);
        if (!entry || !entry->is_object()) continue;
        if (auto session = entry->find("session"); session != entry->end() && session->is_object()) {
            out.sessions.push_back(*session);
        } else if (auto done = entry->find("done"); done != entry->end() && done->is_string()) {
            auto at = entry->find("at");
            out.notes.push_back({done->get<std::string>(),
                                 at != entry->end() && at->is_number() ? at->get<double>() : 0, false});
        } else if (auto noted = entry->find("noted"); noted != entry->end() && noted->is_string()) {
            for (auto& note : out.notes)
                if (note.line == noted->get_ref<const std::string&>()) note.noted = true;
        }
    }
    return out;
}

std::optional<std::string> readTail(const std::filesystem::path& file, size_t bytes) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const off_t from = st.st_size > off_t(bytes) ? st.st_size - off_t(bytes) : 0;
    std::string out(size_t(st.st_size - from), '\0');
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd.get(), out.data() + done, out.size() - done, from + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    out.resize(done);
    if (from > 0) {
        const size_t firstEnd = out.find('\n');
        out.erase(0, firstEnd == std::string::npos ? out.size() : firstEnd + 1);
    }
    return out;
}

}  // namespace ostrel
