#include "bridge/page_bridge.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>

#include "base/files.h"
#include "base/local_time.h"
#include "base/stored_names.h"
#include "base/text.h"

namespace ostrel {
namespace {

// A saved state larger than this is neither read into the page nor taken
// from it: one the page could save but not load again would be lost.
constexpr ReadLimits kStateLimit{.maxBytes = size_t(16) << 20};

bool isWebAddress(const std::string& url) {
    return hasWebScheme(url) && g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr);
}

// The page writes its type first; a save too big to decode is still told from the rest.
bool looksLikeSave(std::string_view body) { return body.starts_with(R"({"t":"save")"); }

bool numericallyBefore(const std::string& a, const std::string& b) { return compareNumeric(a, b) < 0; }

// Tests that need the page loaded throughout set it long, and the test of
// the page away sets it short.
milliseconds awayAfter() {
    const char* set = g_getenv("OSTREL_PAGE_AWAY_SECONDS");
    if (!set) return kPageAwayAfter;
    const double seconds = g_ascii_strtod(set, nullptr);
    return seconds > 0 ? milliseconds(static_cast<long long>(seconds * 1000)) : kPageAwayAfter;
}

// Messages the page sends on its own, which say nothing of the user.
bool saysNothingOfTheUser(std::string_view type) {
    return type == "hits" || type == "save" || type == "rest" || type == "away";
}

const char* endName(ProcessEnd why) {
    switch (why) {
        case ProcessEnd::Crashed: return "it crashed";
        case ProcessEnd::OutOfMemory: return "out of memory";
        case ProcessEnd::Ended: return "ended by Ostrel";
    }
    return "";
}

// Moves the file to a name of its own beside it, never over another kept
// one; where it went, or "" when it could not be moved.
std::string setAside(const std::filesystem::path& path, std::chrono::system_clock::time_point now) {
    const std::string stem = "ostrel-state-unread-" + localTime(now, "%Y-%m-%d-%H%M%S");
    for (int n = 1; n < 100; ++n) {
        const auto aside = path.parent_path() / (stem + (n > 1 ? "-" + std::to_string(n) : "") + ".json");
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno != EEXIST) {
            g_debug("cannot keep %s aside: %s", path.c_str(), g_strerror(errno));
            return "";
        }
    }
    return "";
}

}  // namespace

// Saved state goes into the page as script, so only a real JSON object is
// inserted, and as the writer's own text: a file cannot smuggle code in.
std::optional<std::string> bootStateJson(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) || !text.starts_with("{"))
        return std::nullopt;
    auto state = readJson(text);
    if (!state || !state->is_object()) return std::nullopt;
    return writeJson(*state);
}

bool hasWebScheme(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    const auto scheme = uri.substr(0, colon);
    return scheme == "http" || scheme == "https";
}

PageBridge::PageBridge(WebViewMaker makeWebView, MainLoop& loop, const Clock& clock, const Settings& settings,
                       Desktop& desktop, std::vector<BootGlobal> globals)
    : makeWebView_(std::move(makeWebView)),
      loop_(loop),
      clock_(clock),
      settings_(settings),
      desktop_(desktop),
      globals_(std::move(globals)),
      awayAfter_(awayAfter()) {}

void PageBridge::createView(std::function<void(const PageMessage&)> onMessage) {
    onMessage_ = std::move(onMessage);
    web_ = makeWebView_({
        .bootScript = bootScript(),
        .events = {
            .message = [this](const std::optional<std::string>& body) { received(body); },
            .processTerminated = [this](ProcessEnd why) { processEnded(why); },
            .decidePolicy = [this](const std::string& uri) { return decidePolicy(uri); },
            .touched = [this](Touch how) { touchedAway(how); },
        },
    });
}

std::chrono::milliseconds reloadDelay(std::optional<std::chrono::milliseconds> sinceLastEnd,
                                      std::chrono::milliseconds lastDelay) {
    using namespace std::chrono_literals;
    // A page that ran this long since the last end was not ending at start.
    constexpr auto kSettled = 30s;
    constexpr auto kLongest = 60s;
    if (!sinceLastEnd || *sinceLastEnd - lastDelay >= kSettled) return 0ms;
    return std::min<std::chrono::milliseconds>(kLongest, std::max<std::chrono::milliseconds>(1s, lastDelay * 2));
}

// The end this bridge asked for is no crash: the page stays away until
// something brings it back. Any other end, the panel's own for a compositor
// that stopped included, loads the page again.
void PageBridge::processEnded(ProcessEnd why) {
    if (life_ == Life::Away && why == ProcessEnd::Ended) {
        g_debug("the page is away: its web process ended as asked");
        return;
    }
    crashed(why);
}

void PageBridge::crashed(ProcessEnd why) {
    if (life_ == Life::Asked) life_ = Life::Live;
    if (life_ == Life::Away) life_ = Life::Back;
    const auto now = clock_.now();
    std::optional<std::chrono::milliseconds> since;
    if (lastEnd_) since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastEnd_);
    lastEnd_ = now;
    lastDelay_ = reloadDelay(since, lastDelay_);
    if (lastDelay_.count() == 0) {
        g_debug("web process ended (%s); reloading the page", endName(why));
        loadAgain();
        return;
    }
    g_message("the web process ended again soon after it started; the page is loaded again in %lld s",
              static_cast<long long>(lastDelay_.count() / 1000));
    reloadTimer_ = loop_.after(lastDelay_, [this] { loadAgain(); });
}

// Logged by type and size: a message may carry the whole saved state. The
// text itself goes to a domain of its own, for following the page's side of
// the conversation (G_MESSAGES_DEBUG=ostrel-page), and only its start.
void PageBridge::received(const std::optional<std::string>& body) {
    if (!body) return;
    if (!g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, "ostrel-page")) {
        constexpr size_t kShown = 64 << 10;
        g_log("ostrel-page", G_LOG_LEVEL_DEBUG, "page message %.*s%s", int(std::min(body->size(), kShown)),
              body->data(), body->size() > kShown ? "…" : "");
    }
    if (body->size() > kStateLimit.maxBytes) {
        g_debug("page message of %zu bytes refused: more than %zu", body->size(), kStateLimit.maxBytes);
        if (looksLikeSave(*body)) saveFailed("tooBig");
        return;
    }
    std::string type;
    auto message = decodePageMessage(*body, &type);
    if (!message) {
        g_debug("page message of %zu bytes refused (type \"%s\")", body->size(), type.c_str());
        return;
    }
    g_debug("page message \"%s\", %zu bytes", type.c_str(), body->size());
    if (!saysNothingOfTheUser(type)) touched();
    onMessage_(*message);
}

std::filesystem::path PageBridge::statePath() const { return settings_.dataPath() / "ostrel-state.json"; }

std::optional<std::filesystem::path> PageBridge::pagePath() const { return findPage(settings_); }

std::optional<std::filesystem::path> PageBridge::findPage(const Settings& settings) {
    if (auto configured = settings.packageString(stored::kPageFileInfo)) {
        const std::filesystem::path page(*configured);
        if (auto copy = lastNamed(page.parent_path(), "ostrel-app-v", ".html", numericallyBefore)) return copy;
        std::error_code ec;
        if (std::filesystem::exists(page, ec)) return page;
    }
    auto fallback = settings.resourcePath() / "ostrel.html";
    std::error_code ec;
    if (std::filesystem::exists(fallback, ec)) return fallback;
    return std::nullopt;
}

// A saved state the page cannot be given is moved aside, so that nothing of
// it is lost and the page's next saves go on; only a FIFO, a device or a
// folder standing in its place stays, and with it every save is refused.
std::optional<std::string> PageBridge::readState() {
    const auto path = statePath();
    std::string why;
    if (auto text = readFile(path, kStateLimit)) {
        if (auto state = bootStateJson(*text)) return state;
        if (text->empty()) return std::nullopt;  // nothing in it to lose
        why = "notAnObject";
    } else {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status)) return std::nullopt;
        if (!std::filesystem::is_regular_file(status)) why = "notAFile";
        else if (std::filesystem::file_size(path, ec) > kStateLimit.maxBytes) why = "tooBig";
        else why = "cannotRead";
    }
    const std::string kept = why == "notAFile" ? "" : setAside(path, clock_.now());
    g_message("the saved state %s could not be read (%s); the page starts afresh%s%s", path.c_str(), why.c_str(),
              kept.empty() ? "" : " and the file is kept as ", kept.c_str());
    stateNotice_ = Json{{"problem", "unread"}, {"why", why}, {"path", path.string()}, {"kept", kept}};
    return std::nullopt;
}

std::string PageBridge::bootScript() {
    std::string script;
    if (auto state = readState()) script += "window.TAVIK_BOOT=" + *state + ";\n";
    // The saved state's block times are readings of this clock, so they come together.
    const Clock& clock = clock_;
    if (auto reading = writeJson(Json{{"boot", clock.bootId()}, {"mono", clock.monotonic().count()}}))
        script += "window.TAVIK_CLOCK=" + *reading + ";\n";
    for (const BootGlobal& global : globals_) {
        if (auto json = global.json()) script += "window." + global.name + "=" + *json + ";\n";
    }
    return script;
}

void PageBridge::load() {
    if (auto page = pagePath()) web_->loadFile(*page);
}

// From the tray: a page away comes back as it would for any other reason.
void PageBridge::reload() {
    if (life_ == Life::Away) {
        bringBack();
        return;
    }
    if (life_ == Life::Asked) life_ = Life::Live;
    loadAgain();
}

void PageBridge::loadAgain() {
    if (!web_) return;
    rest_ = {};
    awayTimer_.reset();
    web_->setBootScript(bootScript());
    if (auto page = pagePath()) {
        web_->loadFile(*page);
    } else {
        web_->reloadFromOrigin();
    }
}

void PageBridge::call(std::string_view function, const Json& arg) { callWith(function, Json::array({arg})); }

void PageBridge::call(std::string_view function, const Json& first, const Json& second) {
    callWith(function, Json::array({first, second}));
}

// The arguments are written as a list, since a bare text, number or null is
// not a JSON document, and its brackets become the call's parentheses.
void PageBridge::callWith(std::string_view function, const Json& args) {
    if (!web_) return;
    auto list = writeJson(args);
    if (!list || list->size() < 2) return;
    callWithWritten(function, std::string_view(*list).substr(1, list->size() - 2));
}

void PageBridge::callWithWritten(std::string_view function, std::string_view arguments) {
    if (!web_) return;
    const CallAway kind = callWhileAway(function);
    if (life_ == Life::Away || life_ == Life::Back) {
        if (kind == CallAway::Keep) {
            std::erase_if(held_, [&](const auto& call) { return call.first == function; });
        }
        held_.emplace_back(function, arguments);
        if (kind == CallAway::Wake) bringBack();
        return;
    }
    if (kind == CallAway::Wake) touched();
    std::string script = "window.TAVIK&&";
    script.append(function).append("(").append(arguments).append(")");
    web_->evaluate(script);
}

// Only an object or a list can be stored; the page always sends an object.
// A state file that is there but cannot be read was never in the page, so
// the page's progress would replace it unseen; it stays as it is.
void PageBridge::saveState(const Json& state) {
    if (existsUnreadable(statePath(), kStateLimit)) {
        g_debug("page state not saved: %s exists but cannot be read", statePath().c_str());
        saveFailed("notAFile");
        return;
    }
    auto text = writeJsonDocument(state);
    if (!text || !writeFileAtomically(statePath(), *text)) {
        saveFailed("cannotWrite");
        return;
    }
    saveFailing_ = false;
}

// Said once until a save succeeds again: the page saves after most changes.
void PageBridge::saveFailed(const char* why) {
    if (saveFailing_) return;
    saveFailing_ = true;
    g_message("the page's state cannot be saved to %s (%s)", statePath().c_str(), why);
    call("TAVIK.stateProblem",
         Json{{"problem", "unsaved"}, {"why", why}, {"path", statePath().string()}, {"kept", ""}});
}

void PageBridge::pageReady() {
    if (life_ == Life::Back) {
        life_ = Life::Live;
        const bool news = std::any_of(held_.begin(), held_.end(),
                                      [](const auto& call) { return callWhileAway(call.first) == CallAway::Wake; });
        if (focusedAway_ && !pressedAway_ && !news) held_.emplace_back("TAVIK.menu", "\"open\"");
        g_debug("the page is back; %zu calls held for it", held_.size());
        auto held = std::move(held_);
        held_.clear();
        for (const auto& [function, arguments] : held) callWithWritten(function, arguments);
        web_->pageBack();
    }
    touched();
    if (!stateNotice_) return;
    call("TAVIK.stateProblem", *stateNotice_);
    stateNotice_.reset();
}

void PageBridge::openAddress(const std::string& url) {
    if (!isWebAddress(url)) return;
    if (!desktop_.openUri(url)) g_debug("could not open %s", url.c_str());
}

NavigationPolicy PageBridge::decidePolicy(const std::string& uri) {
    if (!hasWebScheme(uri)) return NavigationPolicy::Allow;
    if (!desktop_.openUri(uri)) g_debug("could not open %s", uri.c_str());
    return NavigationPolicy::Cancel;
}

// --- the page away while it rests (page_rest.h) ---------------------------

milliseconds PageBridge::monotonic() const { return std::chrono::duration_cast<milliseconds>(clock_.monotonic()); }

// A page that just became quiet was just with the user: a card closed, the
// pointer left the panel.
void PageBridge::rested(const PageRest& rest) {
    const bool settled = rest.quiet && !rest_.quiet;
    rest_ = rest;
    if (settled) lastTouch_ = monotonic();
    armAway();
}

void PageBridge::touched() {
    lastTouch_ = monotonic();
    if (life_ == Life::Asked) life_ = Life::Live;
    armAway();
}

void PageBridge::armAway() {
    awayTimer_.reset();
    if (life_ != Life::Live || !web_) return;
    const milliseconds now = monotonic();
    if (auto in = awayIn(rest_, now, now - lastTouch_, awayAfter_)) {
        awayTimer_ = loop_.after(*in, [this] { askToGoAway(); });
    }
}

// The page saves first and answers "away", or "rest" when it became busy;
// meanwhile it stays as it is.
void PageBridge::askToGoAway() {
    awayTimer_.reset();
    if (life_ != Life::Live) return;
    life_ = Life::Asked;
    web_->evaluate("window.TAVIK&&TAVIK.away()");
}

void PageBridge::agreedToGoAway(std::optional<milliseconds> due) {
    if (life_ != Life::Asked) return;  // touched since it was asked
    rest_.due = due;
    const milliseconds now = monotonic();
    if (!awayIn(rest_, now, now - lastTouch_, awayAfter_)) {
        life_ = Life::Live;
        armAway();
        return;
    }
    life_ = Life::Away;
    if (!web_->endProcess()) {
        g_debug("the page stays: the panel shows nothing to keep a picture of");
        life_ = Life::Live;
        armAway();
        return;
    }
    g_debug("the page rests away: its web process is ended until it is needed");
    if (auto in = backIn(due, now)) dueTimer_ = loop_.after(*in, [this] { bringBack(); });
}

// A press goes to the page itself; a picture that was given the keyboard
// for a click it never heard of opens what the frog opens.
void PageBridge::touchedAway(Touch how) {
    bringBack();
    if (life_ != Life::Back) return;
    if (how == Touch::Pressed) pressedAway_ = true;
    if (how == Touch::Focused) focusedAway_ = true;
}

void PageBridge::bringBack() {
    if (life_ == Life::Asked) {
        touched();
        return;
    }
    if (life_ != Life::Away) return;
    dueTimer_.reset();
    pressedAway_ = focusedAway_ = false;
    life_ = Life::Back;
    g_debug("bringing the page back");
    loadAgain();
}

}  // namespace ostrel
