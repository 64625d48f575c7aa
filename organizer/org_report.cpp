/*
 * Builds the Markdown report of one tidy as a single string, from the moved and failed records and
 * the counts of what stayed. orgReport joins the sections in a fixed order: title, summary, undo
 * hint, moves by folder, failures, items left alone. The last two come back empty when they have
 * nothing to list, so their headings go too. Nothing is written to disk here.
 */
#include "organizer/org_report.h"

#include "base/local_time.h"

namespace ostrel {
namespace {

constexpr std::pair<const char*, const char*> kLeftLabels[] = {
    {"music", "Music / DJ / DAW files"},  {"archive", "Zips and archives"}, {"recent", "From the last 24 hours"},
    {"linked", "Linked from your HQ"},    {"workspace", "Workspace files"}, {"inprogress", "Still downloading"},
    {"folders", "Folders (never moved)"},
};

// A key without a label is shown as it stands, so its count still reaches the report.
std::string label(const std::string& key) {
    for (const auto& [k, text] : kLeftLabels)
        if (key == k) return text;
    return key;
}

std::string text(const Json& record, const char* key, const std::string& otherwise = "") {
    return textMember(record, key).value_or(otherwise);
}

std::string summary(size_t moved) {
    return "Moved **" + std::to_string(moved) + "** file" + (moved == 1 ? "" : "s") +
           ". Nothing was deleted. Music, samples, stems, Ableton/Traktor/DAW files, zips, folders, files from the "
           "last 24 hours and files your HQ links to were not touched.\n\n";
}

// The map holds pointers into moved, which must stay unchanged until the text is built. Within a
// folder the records keep their order in moved; one that gives no "to" goes under "?".
std::string groups(const std::vector<Json>& moved) {
    std::map<std::string, std::vector<const Json*>> byTo;  // std::string orders by bytes: scalar order for UTF-8
    for (const auto& record : moved) byTo[text(record, "to", "?")].push_back(&record);
    std::string out;
    for (const auto& [to, records] : byTo) {
        out += "\n### " + to + " (" + std::to_string(records.size()) + ")\n";
        for (const Json* r : records) {
            const std::string note = text(*r, "note");
            out += "- " + text(*r, "name") + " (from " + text(*r, "fromLabel") + ")" +
                   (note.empty() ? "" : " · " + note) + "\n";
        }
    }
    return out;
}

std::string failures(const std::vector<Json>& failed) {
    if (failed.empty()) return "";
    std::string out = "\n## Couldn't move (" + std::to_string(failed.size()) + ")\n";
    for (const auto& r : failed) out += "- " + text(r, "name") + ": " + text(r, "error") + "\n";
    return out;
}

// Lines follow the map's key order, not the table's: "archive" comes before "music".
std::string leftAlone(const std::map<std::string, int>& left) {
    std::string lines;
    for (const auto& [key, count] : left)
        if (count >= 1) lines += "- " + label(key) + ": " + std::to_string(count) + "\n";
    return lines.empty() ? "" : "\n## Left alone\n" + lines;
}

}  // namespace

std::string orgReport(const std::vector<Json>& moved, const std::vector<Json>& failed,
                      const std::map<std::string, int>& left, std::chrono::system_clock::time_point now) {
    return "# Ostrel tidy, " + localTime(now, "%Y-%m-%d %H:%M") + "\n\n" + summary(moved.size()) +
           "To put everything back: Ostrel › Tidy › Undo this tidy.\n\n## Where things went\n" + groups(moved) +
           failures(failed) + leftAlone(left);
}

}  // namespace ostrel
