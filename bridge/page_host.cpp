// Which page is shown, what it finds set when it starts, and where it may go.
#include "bridge/page_host.h"

#include <glib.h>

#include "app/app_delegate.h"
#include "platform/files.h"

namespace ostrel {
namespace {

constexpr std::string_view kCopyPrefix = "ostrel-app-v";
constexpr std::string_view kCopySuffix = ".html";

bool isPageCopy(const std::string& name) {
    // The part between is not checked, so "ostrel-app-v.html" counts as a copy too; it sorts
    // before "ostrel-app-v1.html", since "." is a lower byte than "1".
    return name.size() >= kCopyPrefix.size() + kCopySuffix.size() && name.starts_with(kCopyPrefix) &&
           name.ends_with(kCopySuffix);
}

// Newest means the highest number in the name, not the file's date: v10 beats v9. A folder that
// cannot be opened gives none.
std::optional<std::filesystem::path> newestPageCopy(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        // The listing comes in no set order, hence the running best; of names that tie, such as v7
        // and v07, the first listed stays.
        if (isPageCopy(name) && (!best || compareNumeric(*best, name) < 0)) best = std::move(name);
    }
    if (!best) return std::nullopt;
    return folder / *best;
}

// Saved state goes into the page as script, so only a real JSON object is
// inserted, and as the writer's own text: a file cannot smuggle code in.
std::optional<std::string> savedStateJSON(const std::filesystem::path& stateFile) {
    auto text = readFile(stateFile);
    // The brace must be the first byte, so a file that opens with a space or a byte order mark is
    // refused before the parse.
    if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr) ||
        !text->starts_with("{"))
        return std::nullopt;
    auto state = readJson(*text);
    if (!state || !state->is_object()) return std::nullopt;
    return writeJson(*state);
}

}  // namespace

int compareNumeric(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Without leading zeros, the longer run of digits is the larger number.
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            // The runs are equally long here, so byte order is number order: "12" comes before
            // "15".
            if (int c = a.substr(i, ei - i).compare(b.substr(j, ej - j)); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Unsigned, so that bytes above 127 sort after ASCII even where char is signed.
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool hasWebScheme(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    const auto scheme = uri.substr(0, colon);
    return scheme == "http" || scheme == "https";
}

std::filesystem::path AppDelegate::supportDir() const { return platform.settings().supportDir(); }

std::filesystem::path AppDelegate::stateURL() const { return supportDir() / "ostrel-state.json"; }

// The configured page need not exist itself: a numbered copy in its folder wins over it, and the
// bundled page is the last resort.
std::optional<std::filesystem::path> AppDelegate::pageURL() const {
    if (auto configured = platform.settings().infoString("TavikWebFile")) {
        const std::filesystem::path page(*configured);
        if (auto copy = newestPageCopy(page.parent_path())) return copy;
        std::error_code ec;
        if (std::filesystem::exists(page, ec)) return page;
    }
    auto fallback = platform.settings().resourceDir() / "ostrel.html";
    std::error_code ec;
    if (std::filesystem::exists(fallback, ec)) return fallback;
    return std::nullopt;
}

// A value that is missing leaves its variable unset, not null.
std::string AppDelegate::bootScript() const {
    std::string script;
    if (auto state = savedStateJSON(stateURL())) script += "window.TAVIK_BOOT=" + *state + ";\n";
    if (auto hq = hqJSON()) script += "window.TAVIK_HQ=" + *hq + ";\n";
    if (auto time = timeCfgJSON()) script += "window.TAVIK_TIME=" + *time + ";\n";
    return script;
}

void AppDelegate::loadPage() {
    if (auto page = pageURL()) web->loadFile(*page);
}

// The boot script is replaced before the load, so the new page starts from the state saved by now,
// not from that of an earlier load. The page is looked up again too, so a newer copy takes over.
void AppDelegate::reloadPage() {
    web->setBootScript(bootScript());
    if (auto page = pageURL()) {
        web->loadFile(*page);
    } else {
        web->reloadFromOrigin();
    }
}

void AppDelegate::webViewWebContentProcessDidTerminate() {
    g_debug("web process ended; reloading the page");
    reloadPage();
}

// Web addresses are handed to the workspace, and the navigation is cancelled even when that fails,
// so the panel stays on its page. Other schemes, such as a file address, go on.
NavigationPolicy AppDelegate::decidePolicy(const std::string& uri) {
    if (!hasWebScheme(uri)) return NavigationPolicy::Allow;
    if (!platform.workspace().openURI(uri)) g_debug("could not open %s", uri.c_str());
    return NavigationPolicy::Cancel;
}

}  // namespace ostrel
