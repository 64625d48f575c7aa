// Loaded into KWin by Ostrel: tells it which window is active, and its
// title whenever that changes, over the session bus. KWin 5 names windows
// "clients", KWin 6 "windows"; both are served. Every value goes as a
// string: a script's numbers reach the bus as doubles.
const service = "org.ostrel.Ostrel";
const path = "/org/ostrel/Ostrel/KWin";
const iface = "org.ostrel.KWinWindows";
let watched = null;

function report(window) {
    if (!window) {
        callDBus(service, path, iface, "Activated", "", "", "", "", "");
        return;
    }
    callDBus(service, path, iface, "Activated", String(window.caption || ""), String(window.resourceClass || ""),
             String(window.desktopFileName || ""), String(window.pid || 0), String(window.internalId || ""));
}

function titleChanged() {
    report(watched);
}

function activated(window) {
    if (watched) watched.captionChanged.disconnect(titleChanged);
    watched = window || null;
    if (watched) watched.captionChanged.connect(titleChanged);
    report(watched);
}

if (workspace.windowActivated) {
    workspace.windowActivated.connect(activated);
    activated(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(activated);
    activated(workspace.activeClient);
}
