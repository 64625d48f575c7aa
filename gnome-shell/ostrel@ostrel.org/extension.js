// Ostrel's window in the shell. On GNOME's Wayland session a program sees
// no other program's windows and cannot grab keys or stack itself over the
// top bar; the shell can. This exports what Ostrel needs of it as the D-Bus
// interface below, on the name org.ostrel.Shell, and answers only the
// process that owns org.ostrel.Ostrel.
'use strict';

const { Gio, GLib, Meta, Shell } = imports.gi;
const Main = imports.ui.main;

const OSTREL = 'org.ostrel.Ostrel';
const NAME = 'org.ostrel.Shell';
const PATH = '/org/ostrel/Shell';

// A window is (id, desktop id, GTK application id, WM class, WM class
// instance, title, pid, Wayland-native); id 0 is "no window". The desktop
// id is the one the shell matched the window to, "" when it matched none.
const INTERFACE = `
<node>
  <interface name="org.ostrel.Shell">
    <property name="Version" type="u" access="read"/>
    <method name="GetFocus">
      <arg name="window" type="(tsssssub)" direction="out"/>
    </method>
    <signal name="FocusChanged">
      <arg name="window" type="(tsssssub)"/>
    </signal>
    <!-- Minimises the window and the other windows of its application. -->
    <method name="Minimize">
      <arg name="id" type="t" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- Gives the window the keyboard unless it is gone or minimised. -->
    <method name="Activate">
      <arg name="id" type="t" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- Ostrel's panel (its window titled "Ostrel"): above every window, on
         every workspace, at (x, y) and (width, height) in stage pixels. -->
    <method name="PlacePanel">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
      <arg name="width" type="i" direction="in"/>
      <arg name="height" type="i" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- Full screen above the shell's own top bar and popups, or back among
         the windows. Ostrel's override-redirect windows (covers, flashes)
         always are above the top bar. -->
    <method name="SetPanelAboveShell">
      <arg name="above" type="b" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <!-- An accelerator as GTK writes it ("<Control><Alt>b", "space"); 0
         when the shell refuses it. Released by Ungrab or when Ostrel goes. -->
    <method name="Grab">
      <arg name="accelerator" type="s" direction="in"/>
      <arg name="action" type="u" direction="out"/>
    </method>
    <method name="Ungrab">
      <arg name="action" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <signal name="Accelerator">
      <arg name="action" type="u"/>
    </signal>
  </interface>
</node>`;

const VERSION = 1;

class OstrelService {
    constructor() {
        this._owner = null; // Ostrel's unique bus name while it runs
        this._ownerPid = 0;
        this._grabs = new Set();
        this._lifted = new Set(); // actors moved above the shell's chrome
        this._panelLifted = false;
        this._focus = null;
        this._titleId = 0;
        this._signals = [];
        this._shaped = new Map(); // window or surface actor -> its handler keeping the X input shape

        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, NAME, Gio.BusNameOwnerFlags.NONE, null, null);
        this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, OSTREL, Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => this._ostrelAppeared(owner),
            () => this._ostrelVanished());

        this._connect(global.display, 'notify::focus-window', () => this._followFocus());
        this._connect(global.display, 'window-created', (display, window) => this._windowCreated(window));
        this._connect(global.display, 'accelerator-activated', (display, action) => {
            if (this._grabs.has(action))
                this._emit('Accelerator', new GLib.Variant('(u)', [action]));
        });
        this._followFocus();
    }

    destroy() {
        this._ostrelVanished();
        this._followTitle(null);
        for (const [object, id] of this._signals)
            object.disconnect(id);
        this._signals = [];
        for (const [surface, id] of this._shaped)
            surface.disconnect(id);
        this._shaped.clear();
        Gio.bus_unwatch_name(this._watchId);
        Gio.bus_unown_name(this._nameId);
        this._object.unexport();
    }

    get Version() {
        return VERSION;
    }

    GetFocusAsync(params, invocation) {
        if (this._refused(invocation))
            return;
        invocation.return_value(new GLib.Variant('((tsssssub))', [this._describe(global.display.focus_window)]));
    }

    MinimizeAsync([id], invocation) {
        if (this._refused(invocation))
            return;
        const window = this._window(id);
        if (!window || this._isOwn(window)) {
            this._answer(invocation, false);
            return;
        }
        const app = Shell.WindowTracker.get_default().get_window_app(window);
        const windows = app ? app.get_windows() : [];
        for (const w of windows.includes(window) ? windows : [window, ...windows])
            w.minimize();
        this._answer(invocation, true);
    }

    ActivateAsync([id], invocation) {
        if (this._refused(invocation))
            return;
        const window = this._window(id);
        const usable = window && !window.minimized;
        if (usable)
            Main.activateWindow(window);
        this._answer(invocation, Boolean(usable));
    }

    // Size and place in one request: a full-monitor window moved first
    // would be pushed back below the top bar.
    PlacePanelAsync([x, y, width, height], invocation) {
        if (this._refused(invocation))
            return;
        const panel = this._panel();
        if (panel) {
            panel.make_above();
            panel.stick();
            panel.move_resize_frame(false, x, y, width, height);
        }
        this._answer(invocation, Boolean(panel));
    }

    SetPanelAboveShellAsync([above], invocation) {
        if (this._refused(invocation))
            return;
        const panel = this._panel();
        const actor = panel ? panel.get_compositor_private() : null;
        // Full screen, or the shell keeps the window below the top bar.
        if (actor) {
            this._panelLifted = above;
            if (above) {
                panel.make_fullscreen();
                this._lift(actor);
            } else {
                this._lower(actor);
                panel.unmake_fullscreen();
            }
        }
        this._answer(invocation, Boolean(actor));
    }

    GrabAsync([accelerator], invocation) {
        if (this._refused(invocation))
            return;
        const action = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
        if (action !== Meta.KeyBindingAction.NONE) {
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action),
                Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP);
            this._grabs.add(action);
        }
        invocation.return_value(new GLib.Variant('(u)', [action]));
    }

    UngrabAsync([action], invocation) {
        if (this._refused(invocation))
            return;
        this._answer(invocation, this._ungrab(action));
    }

    _ostrelAppeared(owner) {
        this._owner = owner;
        this._ownerPid = 0;
        // Its panel may be shown already.
        for (const window of global.display.list_all_windows())
            this._windowCreated(window);
    }

    // Asked when first needed, not when the name appears: a call can come
    // before an asynchronous answer would.
    _ostrelPid() {
        if (!this._ownerPid && this._owner) {
            this._ownerPid = this._busCall('GetConnectionUnixProcessID',
                new GLib.Variant('(s)', [this._owner]), '(u)') || 0;
        }
        return this._ownerPid;
    }

    // The bus's one-value answer, or null.
    _busCall(method, parameters, type) {
        try {
            const reply = Gio.DBus.session.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
                'org.freedesktop.DBus', method, parameters, new GLib.VariantType(type), Gio.DBusCallFlags.NONE, 1000,
                null);
            return reply.deep_unpack()[0];
        } catch (e) {
            return null; // Ostrel is not running, or just went
        }
    }

    // What Ostrel held goes with it: its keys and its place above the chrome.
    _ostrelVanished() {
        for (const action of [...this._grabs])
            this._ungrab(action);
        for (const actor of [...this._lifted])
            this._lower(actor);
        this._panelLifted = false;
        this._owner = null;
        this._ownerPid = 0;
    }

    _refused(invocation) {
        if (!this._owner)
            this._owner = this._busCall('GetNameOwner', new GLib.Variant('(s)', [OSTREL]), '(s)');
        if (this._owner && invocation.get_sender() === this._owner && this._ostrelPid())
            return false;
        invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
            'org.ostrel.Shell answers only the running Ostrel');
        return true;
    }

    _answer(invocation, done) {
        invocation.return_value(new GLib.Variant('(b)', [done]));
    }

    // Signals go to Ostrel alone, not to every listener on the bus.
    _emit(signal, value) {
        if (this._owner)
            Gio.DBus.session.emit_signal(this._owner, PATH, NAME, signal, value);
    }

    _connect(object, signal, handler) {
        this._signals.push([object, object.connect(signal, handler)]);
    }

    _describe(window) {
        if (!window)
            return [0, '', '', '', '', '', 0, false];
        const app = Shell.WindowTracker.get_default().get_window_app(window);
        const desktopId = app && app.get_app_info() ? app.get_id() : '';
        return [
            window.get_id(),
            desktopId,
            window.get_gtk_application_id() || '',
            window.get_wm_class() || '',
            window.get_wm_class_instance() || '',
            window.get_title() || '',
            Math.max(0, window.get_pid()),
            window.get_client_type() === Meta.WindowClientType.WAYLAND,
        ];
    }

    _followFocus() {
        const window = global.display.focus_window;
        if (window !== this._focus)
            this._followTitle(window);
        this._emit('FocusChanged', new GLib.Variant('((tsssssub))', [this._describe(window)]));
    }

    _followTitle(window) {
        if (this._focus && this._titleId)
            this._focus.disconnect(this._titleId);
        this._focus = window;
        this._titleId = window ? window.connect('notify::title', () => this._followFocus()) : 0;
    }

    _window(id) {
        return global.display.list_all_windows().find(w => w.get_id() === id) || null;
    }

    _isOwn(window) {
        const pid = this._ostrelPid();
        return pid > 0 && window.get_pid() === pid;
    }

    _panel() {
        return global.display.list_all_windows().find(w =>
            this._isOwn(w) && !w.is_override_redirect() && w.get_title() === 'Ostrel') || null;
    }

    // Covers and flashes go above the top bar as soon as the shell has their actor;
    // the panel keeps its click shape.
    _windowCreated(window) {
        if (!this._isOwn(window))
            return;
        const whenReady = () => {
            const actor = window.get_compositor_private();
            if (actor && window.is_override_redirect())
                this._lift(actor);
            else if (actor && window.get_client_type() === Meta.WindowClientType.X11)
                this._keepInputShape(actor);
            return GLib.SOURCE_REMOVE;
        };
        if (window.get_compositor_private())
            whenReady();
        else
            GLib.idle_add(GLib.PRIORITY_DEFAULT, whenReady);
    }

    // Each commit of an XWayland surface gives its actor the input region of
    // the wl_surface, which is all of it, and mutter puts the X input shape
    // back only on a commit that follows a change of that shape: after its
    // next redraw the panel's transparent part would take every click. The
    // commit's damage is announced before its state is applied; marking the
    // shape changed then has it put back on every commit.
    _keepInputShape(windowActor) {
        const follow = (actor, signals, handler) => {
            if (this._shaped.has(actor))
                return;
            for (const signal of signals) {
                try {
                    this._shaped.set(actor, actor.connect(signal, handler));
                    actor.connect('destroy', () => this._shaped.delete(actor));
                    return;
                } catch (e) {
                    // not this actor's signal: a child that is no surface, or a renamed one
                }
            }
        };
        const followSurface = surface => follow(surface, ['repaint-scheduled'], () => surface.emit('size-changed'));
        // Shell 46 renamed the signal.
        follow(windowActor, ['child-added', 'actor-added'], (parent, child) => followSurface(child));
        windowActor.get_children().forEach(followSurface);
    }

    // top_window_group sits above the chrome; a lifted panel stays over the covers.
    _lift(actor) {
        const top = global.top_window_group;
        if (actor.get_parent() !== top) {
            actor.get_parent().remove_child(actor);
            top.add_child(actor);
            if (!this._lifted.has(actor))
                actor.connect('destroy', () => this._lifted.delete(actor));
            this._lifted.add(actor);
        }
        const panel = this._panelLifted ? this._panel() : null;
        const panelActor = panel ? panel.get_compositor_private() : null;
        if (panelActor && panelActor.get_parent() === top)
            top.set_child_above_sibling(panelActor, null);
    }

    _lower(actor) {
        if (!this._lifted.delete(actor) || actor.get_parent() !== global.top_window_group)
            return;
        global.top_window_group.remove_child(actor);
        global.window_group.add_child(actor);
        global.window_group.set_child_above_sibling(actor, null);
    }

    _ungrab(action) {
        if (!this._grabs.delete(action))
            return false;
        Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.NONE);
        return global.display.ungrab_accelerator(action);
    }
}

class Extension {
    enable() {
        this._service = new OstrelService();
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}

function init() {
    return new Extension();
}
