// Carries out the page's messages: the shell's own types here, the rest by
// the subsystem that owns them.
#include <glib.h>

#include <algorithm>

#include "app/app_delegate.h"
#include "bridge/page_host.h"
#include "platform/files.h"

namespace ostrel {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

bool isWebAddress(const std::string& url) {
    return hasWebScheme(url) && g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr);
}

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

}  // namespace

void AppDelegate::userContentController(const std::optional<std::string>& body) {
    if (!body) return;
    g_debug("page message %s", body->c_str());
    if (auto message = decodePageMessage(*body)) handle(*message);
}

void AppDelegate::handle(const PageMessage& message) {
    std::visit(Overloaded{
                   [this](const msg::Hits& m) { hitRects = m.rects; },
                   [this](const msg::Save& m) { saveState(m.state); },
                   [this](const msg::Key&) { if (panel) panel->makeKey(); },
                   [this](const msg::Strike& m) { setSpaceHotKey(m.on); },
                   [this](const msg::Takeover& m) { setTakeover(m.on, m.hide); },
                   [this](const msg::Whack& m) { setWhack(m.on); },
                   [this](const msg::Files& m) { filesOp(m.op, m.scopes); },
                   [this](const msg::Open& m) { openAddress(m.url); },
                   [this](const msg::OpenFile& m) { openOrganizerFile(m.path); },
                   [this](const msg::TimeLog& m) { appendTimeLog(m.entry); },
                   [this](const msg::Copy& m) { platform.workspace().copyText(m.text); },
                   [this](const msg::Flash&) { flashScreens(); },
                   [this](const msg::Speak& m) { say(m.text); },
                   [this](const msg::Corner& m) {
                       corner = m.c;
                       if (!takeover) placePanel();
                   },
                   [this](const msg::Session& m) {
                       inSession = m.on;
                       refreshStatusTitle();
                   },
                   [this](const msg::HQDone& m) { noteHQDone(m.id, m.title); },
                   [this](const msg::Ready&) {
                       g_debug("page ready");
                       refreshHQ();
                       sweepSent = false;
                       checkSweeps();
                   },
               },
               message);
}

// Only an object or a list can be stored; the page always sends an object.
void AppDelegate::saveState(const Json& state) {
    auto text = writeJsonDocument(state);
    if (!text || !writeFileAtomically(stateURL(), *text)) g_debug("page state not saved");
}

void AppDelegate::openAddress(const std::string& url) {
    if (!isWebAddress(url)) return;
    if (!platform.workspace().openURI(url)) g_debug("could not open %s", url.c_str());
}

// Only files inside the organizer folder (its reports) may be opened. Links
// are resolved first, so one placed there cannot lead anywhere else.
void AppDelegate::openOrganizerFile(const std::string& path) {
    auto folder = orgDir();
    if (!folder || path.empty() || path.front() != '/') return;
    std::error_code targetError, folderError;
    const auto target = std::filesystem::weakly_canonical(path, targetError);
    const auto organizer = std::filesystem::weakly_canonical(*folder, folderError);
    if (targetError || folderError || !isWithin(target, organizer)) return;
    g_autofree char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri || !platform.workspace().openURI(uri)) g_debug("could not open %s", target.c_str());
}

}  // namespace ostrel
