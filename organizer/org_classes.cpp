#include "organizer/org_classes.h"

#include "base/stored_names.h"
#include "organizer/org_text.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>

namespace ostrel {

const OrgExtensions orgVideo{"mp4", "mov", "avi", "mkv", "m4v", "wmv", "flv", "webm", "mts", "m2ts", "3gp"};
const OrgExtensions orgImage{"jpg", "jpeg", "png", "gif", "tif", "tiff", "webp", "heic", "heif", "psd", "psb",
                             "ai",  "svg",  "raw", "cr2", "nef", "arw",  "bmp",  "ico",  "avif", "jfif"};
const OrgExtensions orgDoc{"pdf",  "docx", "doc",  "pages", "txt", "md",      "csv", "html", "htm",
                           "xlsx", "xls",  "pptx", "ppt",   "key", "numbers", "rtf", "odt",  "epub"};
const OrgExtensions orgMusic{"wav", "mp3",       "flac", "aiff",   "aif",  "m4a",      "ogg",       "mid",   "midi",
                             "aac", "wma",       "opus", "alac",   "asd",  "als",      "alc",       "adg",   "adv",
                             "agr", "ams",       "alp",  "amxd",   "nml",  "tsi",      "crate",     "sf2",   "nki",
                             "nkm", "nks",       "nkx",  "ncw",    "fxp",  "fxb",      "vstpreset", "serum", "h2p",
                             "flp", "bwproject", "cpr",  "logicx", "band", "ptx",      "rx",        "rex",   "rx2",
                             "wv",  "caf",       "dsf",  "sfz",    "exs",  "aupreset", "adt",       "xpm"};
const OrgExtensions orgArchive{"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz"};
const OrgExtensions orgInstaller{"dmg", "pkg",      "mpkg",       "iso",     "deb",
                                 "rpm", "appimage", "flatpakref", "flatpak", "snap"};
const OrgExtensions orgPartial{"crdownload", "download", "part", "partial", "tmp", "opdownload"};
const OrgExtensions orgWorkspace{"md",    "command", "sh",  "py",  "js",   "mjs", "json",
                                 "swift", "plist",   "css", "app", "icns", "log"};

namespace {

namespace fs = std::filesystem;

struct KindNames {
    const char* video;
    const char* image;
    const char* doc;
};
constexpr KindNames kHomeKinds{"🎬 Video", "📸 Images", "📄 Docs"};
constexpr KindNames kWorkspaceKinds{"🎬 Videos", "📸 Photos", "📄 Documents"};

// One look-up for all eight sets: a plan asks for every file in a folder.
enum : unsigned {
    kVideo = 1,
    kImage = 2,
    kDoc = 4,
    kMusic = 8,
    kArchive = 16,
    kInstaller = 32,
    kPartial = 64,
    kWorkspace = 128
};

unsigned memberships(std::string_view ext) {
    static const auto index = [] {
        std::unordered_map<std::string_view, unsigned> made;
        const std::pair<const OrgExtensions*, unsigned> sets[] = {{&orgVideo, kVideo},     {&orgImage, kImage},
                                                                  {&orgDoc, kDoc},         {&orgMusic, kMusic},
                                                                  {&orgArchive, kArchive}, {&orgInstaller, kInstaller},
                                                                  {&orgPartial, kPartial}, {&orgWorkspace, kWorkspace}};
        for (const auto& [set, bit] : sets)
            for (auto member : *set) made[member] |= bit;
        return made;
    }();
    if (ext.empty()) return 0;
    auto it = index.find(ext);
    return it == index.end() ? 0 : it->second;
}

bool lowerEndsWith(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    // The lowered name ends with the lowered tail; when the tail is plain
    // ASCII that is the whole answer, without lowering the rest.
    const auto tail = name.substr(name.size() - suffix.size());
    if (orgIsAscii(tail)) return g_ascii_strncasecmp(tail.data(), suffix.data(), suffix.size()) == 0;
    return orgLower(name).ends_with(suffix);
}

OrgClass stays(const char* key) { return {std::nullopt, "", key}; }
OrgClass goes(std::string folder, std::string note = "") { return {std::move(folder), std::move(note), std::nullopt}; }

bool linked(std::string_view name, std::string_view refText) {
    if (refText.empty()) return false;
    auto composed = orgNFC(name);
    return composed && refText.find(*composed) != std::string_view::npos;
}

std::string reviewNote(const std::string& ext, unsigned sets) {
    if (sets & kInstaller) return "installer";
    return ext.empty() ? "no file type" : "." + ext + " file";
}

}  // namespace

std::pair<std::string_view, std::string_view> orgSplitExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::vector<OrgScope> orgScopes(const std::vector<std::string>& keys, const HomeFolders& home,
                                const std::optional<fs::path>& workspace) {
    std::vector<OrgScope> scopes;
    for (const auto& key : keys) {
        if (key == "desktop") scopes.push_back({key, "Desktop", home.desktop, home.downloads, false});
        if (key == "downloads") scopes.push_back({key, "Downloads", home.downloads, home.downloads, false});
        if (key == "documents") scopes.push_back({key, "Documents", home.documents, home.documents, false});
        if ((key == "workspace" || key == stored::kEarlierWorkspaceScope) && workspace) {
            scopes.push_back({"workspace", stored::kWorkspaceLabel, *workspace, *workspace, true});
        }
    }
    return scopes;
}

std::vector<std::string> orgKindFolders(bool workspace) {
    const KindNames& kinds = workspace ? kWorkspaceKinds : kHomeKinds;
    return {kinds.video, kinds.image, kinds.doc, kOrgReview};
}

OrgClass orgClassify(std::string_view name, bool workspace, std::string_view refText) {
    const std::string ext = orgLower(orgSplitExtension(name).second);
    const unsigned sets = memberships(ext);
    if (lowerEndsWith(name, ".stem.mp4") || (sets & kMusic)) return stays("music");
    if (sets & kPartial) return stays("inprogress");
    if (sets & kArchive) return stays("archive");
    if (workspace) {
        if (linked(name, refText)) return stays("linked");
        if ((sets & kWorkspace) || name.starts_with("_") || name == stored::kWorkspaceNotes) return stays("workspace");
    }
    const KindNames& kinds = workspace ? kWorkspaceKinds : kHomeKinds;
    if (sets & kVideo) return goes(kinds.video);
    if (sets & kImage) return goes(kinds.image);
    if (sets & kDoc) return goes(kinds.doc);
    return goes(kOrgReview, reviewNote(ext, sets));
}

}  // namespace ostrel
