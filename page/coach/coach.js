// The coach: one state, the host's messages in and out, and the start.
// No DOM in here: it talks to the host through `post`, reads time from `now`
// and `mono`, and tells the view to redraw through `on('render'|'tick')`.
// Its methods live by concern in clock.js, session.js, breaks.js,
// notices.js, coaching.js, workspace.js and panel.js, all over the same
// `state` and `view`.
import * as U from './util.js';
import * as P from './path.js';
import * as H from './hq.js';
import * as S from './store.js';
import * as L from './lines.js';
import { BUBBLE_MS, MIN, QUOTE_MAX, WHACK_MAX_MS } from './limits.js';
import clock from './clock.js';
import session from './session.js';
import breaks from './breaks.js';
import notices from './notices.js';
import coaching from './coaching.js';
import workspace from './workspace.js';
import panel from './panel.js';

function Coach(opts) {
  opts = opts || {};
  this.post = opts.post || function () {};
  // The end-of-block chime; the view makes the sound, the coach decides when.
  this.chime = opts.chime || function () {};
  this.now = opts.now || Date.now;
  // Block time runs on a clock that no clock change moves and that stands
  // still while the machine sleeps; the wall clock only stamps records.
  // `bootId` names the boot that clock counts from: "" when unknown.
  this.mono = opts.mono || this.now;
  this.bootId = typeof opts.bootId === 'string' ? opts.bootId : '';
  // On the block clock: when the page means to run next, whether the host
  // said the machine sleeps, when it last woke, and the last `seen` saved.
  this.clock = { due: null, asleep: false, wokeAt: null, seenSaved: null };
  this.state = S.restore(opts.boot);
  this.digest = H.digest(opts.hq);
  this.projects = H.projects(opts.time);
  this.running = H.running(opts.time, this.projects);
  this.tally = P.tallyOf(opts.time);
  this.saver = new S.Saver(this.post, opts.saver);
  var dnd = U.isObj(opts.dnd) ? opts.dnd : {};
  this.dndAvailable = dnd.available === true;
  this.dndOn = false;
  this.shownNotes = {};
  this.listeners = { render: [], tick: [], sample: [] };
  this.seed = 0;
  this.lastSample = null;
  this.sampleAt = 0;
  this.restSent = null;  // the last "rest" message's text
  this.view = {
    card: null, mode: 'normal', hidden: false, bubble: null,
    // The host's word on whether the user is in the panel: the pointer on
    // what it draws, the keyboard in it.
    inPanel: { pointer: false, keyboard: false },
    previewUntil: 0, whackAt: 0, dojoAt: 0,
    draft: null, error: '', lastBlock: null, lastLogged: false, summary: null, beltUp: null, taskDone: null,
    tidy: { phase: 'idle', scopes: null, result: null },
    sweep: null, sweepUnread: false, rulesBefore: null
  };
  this.adopt();
}

var C = Coach.prototype;
Object.assign(C, clock, session, breaks, notices, coaching, workspace, panel);

C.on = function (kind, fn) { this.listeners[kind].push(fn); };
C.emit = function (kind) { this.listeners[kind].forEach(function (fn) { fn(); }); };
C.send = function (msg) { this.post(msg); };
C.persist = function (now) {
  var b = this.block();
  this.clock.seenSaved = b ? b.seen : null;
  if (now) this.saver.flush(this.state); else this.saver.schedule(this.state);
};
C.changed = function (flush) { this.persist(flush); this.emit('render'); };
// For a page about to go away: a save still waiting for its timer would be lost.
C.saveNow = function () { this.see(); this.persist(true); };

C.line = function (key, vars) {
  var short = {};
  Object.keys(vars || {}).forEach(function (k) {
    short[k] = typeof vars[k] === 'string' ? U.shorten(vars[k], QUOTE_MAX) : vars[k];
  });
  return L.say(key, short, this.seed++);
};

// The bubble's time runs on the block clock: a wall clock set back while
// it shows would keep it up for as long again.
C.bubble = function (text, o) {
  o = o || {};
  this.view.bubble = { text: text, tone: o.tone || 'calm', until: this.mono() + (o.ms || BUBBLE_MS) };
  if (o.speak) this.send({ t: 'speak', text: text });
};

C.dismissBubble = function () { this.view.bubble = null; this.emit('render'); };

C.projectName = function (key) {
  var p = this.projects.filter(function (x) { return x.key === key; })[0];
  return p ? p.name : key;
};

C.taskOptions = function () { return H.options(this.digest, this.state.doneIds); };

// Brings the host in line with the restored state. The host keeps its own
// flags across a page reload, so anything the page is not doing right now is
// switched off explicitly; all of these are harmless when already off.
C.start = function () {
  var st = this.state, s = st.session, now = this.now();
  this.send({ t: 'corner', c: st.corner });
  this.send({ t: 'session', on: !!s });
  var b = s && s.block;
  if (b && b.phase === 'dojo') {
    this.view.mode = 'dojo';
    this.view.dojoAt = now;
    this.send({ t: 'takeover', on: true, hide: false });
    this.send({ t: 'strike', on: true });
  } else {
    this.send({ t: 'whack', on: false });
    this.send({ t: 'takeover', on: false });
    this.send({ t: 'strike', on: false });
  }
  // The host keeps the desktop's own value to restore; telling it again is harmless.
  this.syncDnd(true);
  var screen = s && s.brk && s.brk.screen;
  if (screen) this.view.mode = 'rest';
  this.send({ t: 'breakScreen', on: !!screen });
  if (b && b.phase === 'run') {
    this.tick();
    if (s.block) this.bubble(this.line('resume', { left: U.minutes(this.remaining(s.block, this.mono()) + MIN - 1) }));
  } else if (s && s.brk) {
    this.tick();
  } else if (!st.welcomed) {
    this.view.card = 'welcome';
  }
  this.send({ t: 'ready' });
  this.emit('render');
};

C.tick = function () {
  var m = this.see(), now = this.now(), v = this.view, s = this.state.session, render = false;
  if (v.mode === 'preview' && now >= v.previewUntil) { this.endPreview(); return; }
  if (v.mode === 'whack' && now - v.whackAt >= WHACK_MAX_MS) { this.whackDone(); render = true; }
  if (v.bubble && m >= v.bubble.until) { v.bubble = null; render = true; }
  var b = s && s.block;
  if (b && b.phase === 'run' && b.pausedSince === null && this.focused(b, m) >= b.planned) {
    this.completeBlock(Math.min(m, b.t + b.pausedMs + b.planned));
    return;
  }
  if (s && s.brk && now >= s.brk.until) { this.breakOver(); return; }
  // Between samples the running block is coached on the rest counted since the last.
  if (b && b.phase === 'run' && b.pausedSince === null && m - this.sampleAt >= 1000) this.coachActivity();
  if (render) this.emit('render'); else this.emit('tick');
};

C.menu = function (key) {
  switch (key) {
    case 'open': this.openDojo(); break;
    case 'done': this.taskDone(); break;
    case 'break': this.teaBreak(); break;
    case 'end': this.endSession(); break;
    case 'hide': this.toggleHidden(); break;
    case 'practice': this.practice(); break;
    case 'dojo': this.previewDojo(); break;
    case 'rules': this.openCard('rules'); break;
    case 'path': this.openCard('path'); break;
    case 'tidy': this.openTidy(); break;
    default: break;
  }
};

// Both hot keys arrive as "block": in the dojo it is the strike, on the
// setup card it begins, anywhere else it opens the dojo.
C.hotkey = function (name) {
  if (name !== 'block') return;
  var b = this.block();
  if (b && b.phase === 'dojo') { this.strike(); return; }
  if (this.view.mode === 'preview') { this.endPreview(); return; }
  if (this.view.card === 'setup' && !b) { this.beginFromDraft(); return; }
  this.openDojo();
};

// What the tray's TAVIK object exposes, bound to this coach.
C.bridge = function () {
  var self = this;
  function safe(fn) {
    return function () {
      try { return fn.apply(self, arguments); } catch (e) { if (typeof console !== 'undefined') console.error(e); }
    };
  }
  return { activity: safe(C.activity), menu: safe(C.menu), hotkey: safe(C.hotkey), files: safe(C.files),
    hq: safe(C.hq), sweep: safe(C.sweep), notificationAction: safe(C.notificationAction), time: safe(C.time),
    folder: safe(C.folder), timeLogNotice: safe(C.timeLogNotice), sleep: safe(C.sleep), stateProblem: safe(C.stateProblem),
    away: safe(C.away), inPanel: safe(C.inPanel) };
};

export { Coach };
