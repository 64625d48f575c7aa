// The coach itself: sessions, blocks, breaks, coaching from activity, tidy
// and sweeps. No DOM in here: it talks to the host through `post`, reads time
// from `now`, and tells the view to redraw through `on('render'|'tick')`.
import * as U from './util.js';
import * as R from './rules.js';
import * as P from './path.js';
import * as H from './hq.js';
import * as T from './tidy.js';
import * as S from './store.js';
import * as L from './lines.js';
import * as I from './i18n.js';

var MIN = U.MIN;
var PRACTICE_MINS = 2;
// Postponing a break and "+5 min" after a block are both five more minutes of work.
var POSTPONE_MS = 5 * MIN;
var PREVIEW_MS = 6000;
var WHACK_MAX_MS = 8000;
var BREATH_MS = 4000;  // the dojo's "Breathe in" and "Breathe out" take turns
var BUBBLE_MS = 9000;
var EXTEND_MS = 5 * MIN;
var MAX_BLOCK_MS = 240 * MIN;
var LOAD_SLACK_MS = 5000;
var TASK_MAX = 140;
// Titles quoted back in the bubble; the card shows them whole.
var QUOTE_MAX = 60;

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

// --- plumbing -----------------------------------------------------------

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

C.bubble = function (text, o) {
  o = o || {};
  this.view.bubble = { text: text, tone: o.tone || 'calm', until: this.now() + (o.ms || BUBBLE_MS) };
  if (o.speak) this.send({ t: 'speak', text: text });
};

C.dismissBubble = function () { this.view.bubble = null; this.emit('render'); };

C.projectName = function (key) {
  var p = this.projects.filter(function (x) { return x.key === key; })[0];
  return p ? p.name : key;
};

C.taskOptions = function () { return H.options(this.digest, this.state.doneIds); };

// --- start-up -----------------------------------------------------------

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

C.dismissWelcome = function (next) {
  this.state.welcomed = true;
  this.view.card = null;
  this.persist();
  if (next) this.openCard(next); else this.emit('render');
};

// --- block clock --------------------------------------------------------

C.block = function () { return this.state.session && this.state.session.block; };

// `m` is a reading of the block clock, `this.mono()`.
C.focused = function (b, m) {
  if (!b || b.phase !== 'run') return 0;
  var paused = b.pausedMs + (b.pausedSince !== null ? Math.max(0, m - b.pausedSince) : 0);
  return Math.max(0, Math.min(b.planned, m - b.t - paused));
};

C.remaining = function (b, m) { return b ? b.planned - this.focused(b, m) : 0; };

// The wall time of a moment on the block clock, as the wall clock tells it
// now: a record stamped this way never ends in the future, whatever the
// wall clock did meanwhile.
C.wallAt = function (m) { return this.now() - Math.max(0, this.mono() - m); };

// Moves every block-clock reading the block holds by `by`.
function shiftBlock(b, by) {
  b.t += by;
  b.seen += by;
  if (b.pausedSince !== null) b.pausedSince += by;
  if (b.esc.lastStepAt !== null) b.esc.lastStepAt += by;
  if (b.esc.calmSince !== null) b.esc.calmSince += by;
}

function stampBlock(b, m, bootId) { b.t = m; b.seen = m; b.boot = bootId; }

// Brings a restored block onto this page's block clock. Within one boot it
// runs on; a block from another boot (the machine was off) or from a clock
// this page cannot compare with counts nothing for the time between, and
// waits for the user as after any time away. A block saved before the block
// clock existed is read by its wall times.
C.adopt = function () {
  var b = this.block(), m = this.mono();
  if (!b) return;
  if (b.phase !== 'run') { stampBlock(b, m, this.bootId); return; }
  if (b.t === null) {
    // Its wall times become block-clock readings as the two clocks stand now.
    b.t = b.s;
    b.seen = this.now();
    shiftBlock(b, m - b.seen);
    b.boot = this.bootId;
    return;
  }
  // Each page counts on from the host's reading at its load, which it
  // starts a little after: a reading a moment behind the last one is the same clock.
  if (!this.bootId || b.boot !== this.bootId || m < b.seen - LOAD_SLACK_MS) {
    shiftBlock(b, m - b.seen);
    b.boot = this.bootId;
    if (b.pausedSince === null) b.pausedSince = m;
  }
  this.see();
};

// Every look at the block clock goes through here. A page that could not
// run for far longer than it meant to sleep (the machine suspended without
// a word, the process stopped) saw nothing of the user meanwhile: that time
// is away, from the last moment it ran.
C.see = function () {
  var m = this.mono(), b = this.block();
  if (!b || b.phase !== 'run') return m;
  var last = b.seen;
  var expected = this.clock.due !== null && this.clock.due > last ? this.clock.due : last + MIN;
  b.seen = m;
  if (b.pausedSince === null && m - expected > this.state.rules.idleLimit * 1000) {
    b.pausedSince = last;
    this.bubble(this.line('paused'));
    this.changed(false);
  } else if (this.clock.seenSaved === null || m - this.clock.seenSaved >= MIN) {
    // A page that ends without a word still finds the block within a minute of where it was.
    this.persist(false);
  }
  return m;
};

C.blockInfo = function () {
  var s = this.state.session, b = s && s.block, now = this.mono();
  if (!b) return null;
  return {
    phase: b.phase, practice: b.practice, planned: b.planned,
    focused: this.focused(b, now), remaining: this.remaining(b, now),
    paused: b.pausedSince !== null, held: b.held, task: s.task ? s.task.title : '',
    project: s.project ? this.projectName(s.project) : '', mins: Math.round(b.planned / MIN),
    nudges: b.nudges
  };
};

// --- sessions -----------------------------------------------------------

C.ensureSession = function (practiceOnly) {
  var st = this.state;
  if (st.session) return st.session;
  st.session = { since: this.now(), count: 0, ms: 0, task: null, project: st.prefs.project,
    mins: st.prefs.mins, block: null, brk: null, run: 0, breaks: 0, breakMs: 0 };
  if (practiceOnly) st.session.practiceOnly = true;
  this.send({ t: 'session', on: true });
  return st.session;
};

C.startSession = function () {
  var s = this.ensureSession(false);
  delete s.practiceOnly;
  this.bubble(this.line('greet'));
  this.openCard('setup');
};

C.newDraft = function () {
  var st = this.state, s = st.session;
  var opts = this.taskOptions();
  var cur = s && s.task;
  var taskId = cur && cur.hq ? cur.id : (cur ? '' : (opts[0] ? opts[0].id : ''));
  var keys = this.projects.map(function (p) { return p.key; });
  var project = s && keys.indexOf(s.project) >= 0 ? s.project
    : keys.indexOf(st.prefs.project) >= 0 ? st.prefs.project : '';
  if (!project && taskId) project = H.suggestProject(opts.filter(function (t) { return t.id === taskId; })[0], this.projects);
  return { taskId: taskId, text: cur && !cur.hq ? cur.title : '', project: project,
    mins: this.minsFor(project, (s && s.mins) || st.prefs.mins) };
};

// Each project remembers the length its blocks last had.
C.minsFor = function (project, fallback) {
  var m = project && this.state.prefs.projectMins[project];
  return typeof m === 'number' ? m : fallback;
};

// The block being set up, begun from the session's last choices.
C.currentDraft = function () {
  if (!this.view.draft) this.view.draft = this.newDraft();
  return this.view.draft;
};

C.setDraft = function (patch) {
  var d = this.currentDraft(), was = d.project;
  Object.keys(patch).forEach(function (k) { d[k] = patch[k]; });
  if (patch.taskId && !('project' in patch)) {
    var t = this.taskOptions().filter(function (x) { return x.id === patch.taskId; })[0];
    var sug = H.suggestProject(t, this.projects);
    if (sug) d.project = sug;
  }
  if (d.project !== was && !('mins' in patch)) d.mins = this.minsFor(d.project, d.mins);
  this.view.error = '';
};

C.draftTask = function (d) {
  d = d || this.view.draft || this.newDraft();
  if (d.taskId) {
    var t = this.taskOptions().filter(function (x) { return x.id === d.taskId; })[0];
    if (t) return { id: t.id, title: t.title, hq: true };
  }
  var text = U.clip(String(d.text || '').trim(), TASK_MAX);
  return text ? { id: '', title: text, hq: false } : null;
};

C.beginFromDraft = function () {
  var d = this.view.draft || this.newDraft();
  var task = this.draftTask(d);
  if (!task) {
    this.view.error = I.t('Name the one task this block is for.');
    this.view.card = 'setup';
    this.emit('render');
    return false;
  }
  return this.beginBlock({ task: task, project: d.project, mins: d.mins });
};

C.beginBlock = function (want) {
  var st = this.state;
  if (this.block()) { this.bubble(this.line('midBlock')); this.emit('render'); return false; }
  var practice = !!want.practice;
  var s = this.ensureSession(practice);
  var mins = U.num(want.mins, st.prefs.mins, 1, 240);
  s.task = want.task || null;
  s.project = practice ? s.project : U.str(want.project);
  // A block begun on a break ends it: the break counts for as long as it lasted.
  this.endBreak('skip');
  if (!practice) {
    s.mins = mins; st.prefs.mins = mins; st.prefs.project = s.project;
    if (s.project) rememberMins(st.prefs.projectMins, s.project, mins);
  }
  s.block = { phase: 'dojo', s: this.now(), planned: mins * MIN, pausedMs: 0, pausedSince: null, held: false,
    practice: practice, esc: R.newEscalation(), nudges: 0 };
  stampBlock(s.block, this.mono(), this.bootId);
  this.view.mode = 'dojo';
  this.view.dojoAt = this.now();
  this.view.card = null;
  this.view.draft = null;
  this.view.error = '';
  // Whatever is in front is usually the user's own work: only a window that
  // breaks a house rule is worth hiding before the block begins.
  this.send({ t: 'takeover', on: true, hide: !!R.check(st.rules, this.lastSample) });
  this.send({ t: 'strike', on: true });
  this.changed(true);
  return true;
};

// Newest last, so the oldest are the ones dropped past the limit.
function rememberMins(map, project, mins) {
  delete map[project];
  map[project] = mins;
  var keys = Object.keys(map);
  keys.slice(0, Math.max(0, keys.length - S.KEEP_PROJECT_MINS)).forEach(function (k) { delete map[k]; });
}

// Space (through the armed hot key), a click or Enter in the dojo.
C.strike = function () {
  var b = this.block();
  if (!b || b.phase !== 'dojo') return false;
  b.phase = 'run';
  b.s = this.now();
  stampBlock(b, this.mono(), this.bootId);
  this.view.mode = 'normal';
  this.send({ t: 'strike', on: false });
  this.send({ t: 'takeover', on: false });
  this.withdraw('break-end');
  this.syncDnd();
  this.bubble(this.line('begin'));
  this.changed(true);
  return true;
};

C.cancelDojo = function () {
  var s = this.state.session, b = this.block();
  if (!b || b.phase !== 'dojo') return;
  s.block = null;
  this.view.mode = 'normal';
  this.send({ t: 'strike', on: false });
  this.send({ t: 'takeover', on: false });
  if (s.practiceOnly) this.closeSession();
  else this.view.card = 'setup';
  this.changed(true);
};

// Ends the running block at `m` on the block clock (now when not given).
// Completed blocks count their planned length in full; early ends count
// what was actually focused.
C.finishBlock = function (completed, m) {
  var st = this.state, s = st.session, b = s && s.block;
  if (!b || b.phase !== 'run') return null;
  if (m === undefined) m = this.see();
  var e = this.wallAt(m);
  var before = P.beltFor(P.stats(st.blocks, st.carry, e).total);
  var focused = completed ? b.planned : this.focused(b, m);
  var logged = false;
  var rec = { s: this.wallAt(b.t), e: e, p: s.project, task: s.task ? s.task.title : '', taskId: s.task && s.task.hq ? s.task.id : '',
    planned: b.planned, focused: focused, completed: completed, practice: b.practice };
  s.block = null;
  this.syncDnd();
  if (this.view.mode === 'whack') this.whackDone();
  if (!b.practice) {
    if (P.counts(rec)) {
      st.blocks.push(rec);
      var f = P.fold(st.blocks, st.carry, S.KEEP_BLOCKS);
      st.blocks = f.blocks; st.carry = f.carry;
      s.count += 1;
      s.ms += focused;
    }
    // The log's span is the time worked: a block ended while paused ends
    // where the pause began, and its start moves on by the time paused.
    var workEnd = b.pausedSince !== null ? Math.max(b.t, Math.min(m, b.pausedSince)) : m;
    var worked = completed ? b.planned : this.focused(b, workEnd);
    if (s.project && worked >= MIN) {
      var end = this.wallAt(workEnd);
      var entry = { p: s.project, s: end - worked, e: end };
      if (rec.task) entry.note = rec.task;
      this.send({ t: 'timelog', entry: entry });
      logged = true;
    }
  }
  // The card says whether it went to the time log: a block mostly paused
  // can span minutes and still hold less than one of work.
  this.view.lastLogged = logged;
  var after = P.beltFor(P.stats(st.blocks, st.carry, e).total);
  this.view.beltUp = after.index > before.index ? after.belt : null;
  this.view.lastBlock = rec;
  return rec;
};

C.tick = function () {
  var m = this.see(), now = this.now(), v = this.view, s = this.state.session, render = false;
  if (v.mode === 'preview' && now >= v.previewUntil) { this.endPreview(); return; }
  if (v.mode === 'whack' && now - v.whackAt >= WHACK_MAX_MS) { this.whackDone(); render = true; }
  if (v.bubble && now >= v.bubble.until) { v.bubble = null; render = true; }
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

// When the page next looks different by the clock alone (a countdown's
// next second, a bubble's or a break's end), or null when nothing on it
// moves until something happens: the view sleeps until then.
C.nextChange = function (now) {
  var v = this.view, s = this.state.session, b = s && s.block, next = Infinity;
  function at(t) { if (t < next) next = t; }
  // A countdown of `ms` shows its next second once `ms` falls to a whole second.
  function second(ms) { var r = ms % 1000; return now + (r > 0 ? r : 1000); }
  // The badge shows whole minutes until the last one; the open card, seconds.
  function left(ms, inCard) { var r = ms % MIN; at(inCard || ms <= MIN ? second(ms) : now + (r > 0 ? r : MIN)); }
  if (v.mode === 'preview') { at(v.previewUntil); at(second(v.previewUntil - now)); }
  if (v.mode === 'dojo' || v.mode === 'preview') at(now + BREATH_MS - (now - v.dojoAt) % BREATH_MS);
  if (v.mode === 'whack') at(v.whackAt + WHACK_MAX_MS);
  if (v.bubble) at(v.bubble.until);
  if (b && b.phase === 'run' && b.pausedSince === null) {
    var ms = this.remaining(b, this.mono());
    at(now + ms); left(ms, v.card === 'block');
  }
  if (s && s.brk) { at(s.brk.until); left(s.brk.until - now, v.card === 'break' || v.mode === 'rest'); }
  next = next === Infinity ? null : Math.max(now, next);
  // When the page means to run next, on the block clock: much later than that, it was kept from running.
  this.clock.due = next === null ? null : this.mono() + (next - now);
  return next;
};

// Nothing but the resting tavik shows and nothing is under way: the host
// may end the page until something needs it, and load it again then.
C.quiet = function () {
  var v = this.view, busy = ['planning', 'running', 'undoing'];
  return !this.state.session && !v.card && v.mode === 'normal' && !v.bubble && busy.indexOf(v.tidy.phase) < 0;
};

// Said when it changes, after each look at the clock (nextChange).
C.reportRest = function () {
  var quiet = this.quiet(), msg = { t: 'rest', quiet: quiet, due: quiet ? this.clock.due : null };
  var text = JSON.stringify(msg);
  if (text === this.restSent) return;
  this.restSent = text;
  this.send(msg);
};

// The host is about to end the page: nothing may wait in the saver.
C.away = function () {
  this.restSent = null;
  if (!this.quiet()) { this.reportRest(); return; }
  this.saveNow();
  this.send({ t: 'away', due: this.clock.due });
};

C.completeBlock = function (m) {
  var s = this.state.session;
  // Five more minutes of a block already counted is not another block of the cycle.
  var more = s.block && s.block.more;
  var rec = this.finishBlock(true, m);
  if (!rec) return;
  var mins = U.minutes(rec.focused);
  // Said aloud and rung only when it just happened, not when a reload finds it long over.
  var fresh = this.mono() - m < MIN;
  if (rec.practice) this.bubble(this.line('practiceDone'));
  else if (this.view.beltUp) this.bubble(this.line('belt', { belt: this.view.beltUp.name }), { tone: 'joy' });
  else this.bubble(this.line('done', { mins: mins, task: rec.task }), { tone: 'joy', speak: this.state.rules.speak && fresh });
  if (fresh) {
    if (this.state.rules.chime) this.chime();
    if (this.state.rules.flash) this.send({ t: 'flash' });
  }
  this.view.taskDone = null;
  this.view.card = 'done';
  if (s.practiceOnly) this.closeSession();
  else if (!rec.practice) {
    if (!more) s.run += 1;
    if (fresh) this.notifyBlockEnd(rec);
    if (fresh && this.state.rules.breakScreen) { this.teaBreak(); return; }
  }
  this.changed(true);
};

// The kind of break the next one is: long once every `longEvery` blocks.
C.nextBreak = function () {
  var s = this.state.session;
  return s && s.run >= this.state.rules.longEvery ? 'long' : 'short';
};

C.breakMs = function (kind) {
  var r = this.state.rules;
  return (kind === 'long' ? r.longBreak : r.shortBreak) * MIN;
};

C.notifyBlockEnd = function (rec) {
  var kind = this.nextBreak(), mins = U.minutes(this.breakMs(kind));
  var what = rec.task ? I.t('{mins} on “{task}”.', { mins: U.minutes(rec.focused), task: U.shorten(rec.task, QUOTE_MAX) })
    : I.t('{mins} of focus.', { mins: U.minutes(rec.focused) });
  var next = kind === 'long' ? I.t('Time for a long break: {mins}.', { mins: mins }) : I.t('Time for a break: {mins}.', { mins: mins });
  this.notify('block-end', I.t('Block complete'), what + ' ' + next,
    [{ id: 'break', label: I.t('Take a break') }, { id: 'extend', label: I.t('+5 min') }]);
};

// --- desktop notifications and Do Not Disturb ---------------------------

C.notify = function (id, title, body, actions) {
  if (!this.state.rules.notify) return;
  this.shownNotes[id] = true;
  this.send({ t: 'notify', id: id, title: title, body: body || '', actions: actions || [] });
};

// A notification about something the user has already acted on in the page is stale.
C.withdraw = function (id) {
  if (!this.shownNotes[id]) return;
  delete this.shownNotes[id];
  this.send({ t: 'withdrawNotification', id: id });
};

// Other applications' banners are silenced while the user works in a
// block; not in the dojo, not in a pause they asked for, not on a break.
C.syncDnd = function (force) {
  if (!this.dndAvailable) return;
  var b = this.block();
  var want = !!(this.state.rules.dnd && b && b.phase === 'run' && !b.held);
  if (want === this.dndOn && !force) return;
  this.dndOn = want;
  this.send({ t: 'doNotDisturb', on: want });
};

C.notificationAction = function (p) {
  if (!U.isObj(p)) return;
  delete this.shownNotes[p.id];
  // A block begun meanwhile is not ended by an old notification's button.
  if (p.id === 'block-end' && p.action === 'break') { if (!this.block()) this.teaBreak(); return; }
  if (p.id === 'block-end' && p.action === 'extend') { if (!this.block()) this.moreTime(); return; }
  if (p.id === 'session-summary' && this.view.summary && !this.state.session) { this.openCard('summary'); return; }
  this.openDojo();
};

// A pause the user asked for: unlike the away pause it waits for "Resume",
// whatever the activity says, and nothing is nudged meanwhile.
C.pauseBlock = function () {
  var b = this.block();
  if (!b || b.phase !== 'run' || b.held) return false;
  var m = this.see();
  if (b.pausedSince === null) b.pausedSince = m;
  b.held = true;
  this.syncDnd();
  this.bubble(this.line('held'));
  this.changed(true);
  return true;
};

C.resumeBlock = function () {
  var b = this.block();
  if (!b || b.phase !== 'run' || b.pausedSince === null) return false;
  b.pausedMs += Math.max(0, this.see() - b.pausedSince);
  b.pausedSince = null;
  b.held = false;
  this.syncDnd();
  this.bubble(this.line('back'));
  this.changed(true);
  return true;
};

C.extendBlock = function () {
  var b = this.block();
  if (!b || b.phase !== 'run' || b.planned + EXTEND_MS > MAX_BLOCK_MS) return false;
  b.planned += EXTEND_MS;
  this.bubble(this.line('extended', { left: U.minutes(this.remaining(b, this.see()) + MIN - 1) }));
  this.changed(true);
  return true;
};

// --- menu commands ------------------------------------------------------

C.taskDone = function () {
  var s = this.state.session;
  var task = s && s.task;
  if (!task) { this.bubble(this.line('noTask')); this.emit('render'); return; }
  var b = s.block;
  if (b && b.phase === 'dojo') this.cancelDojo();
  if (b && b.phase === 'run') this.finishBlock(false);
  else this.view.lastBlock = null;
  if (task.hq) {
    this.send({ t: 'hqdone', id: task.id, title: task.title });
    if (this.state.doneIds.indexOf(task.id) < 0) this.state.doneIds.push(task.id);
  }
  s.task = null;
  this.view.taskDone = task;
  this.view.draft = null;
  this.bubble(this.line('taskDone', { task: task.title }), { tone: 'joy' });
  this.view.card = 'done';
  this.changed(true);
};

C.teaBreak = function () {
  var s = this.state.session, b = s && s.block;
  if (b && b.phase === 'dojo') this.cancelDojo();
  if (b && b.phase === 'run') this.finishBlock(false);
  if (this.view.mode === 'preview') this.endPreview();
  s = this.ensureSession(false);
  delete s.practiceOnly;
  if (!s.brk) {
    var kind = this.nextBreak(), len = this.breakMs(kind), now = this.now();
    s.brk = { s: now, until: now + len, kind: kind, screen: this.state.rules.breakScreen };
    this.withdraw('block-end');
    if (s.brk.screen) { this.view.mode = 'rest'; this.send({ t: 'breakScreen', on: true }); }
    this.bubble(this.line(kind === 'long' ? 'longStart' : 'teaStart', { mins: U.minutes(len) }));
  }
  this.view.card = 'break';
  this.changed(true);
};

// However a break ends, its time is kept as a break, never as focus: it
// goes into the session's break count and never to the time log. A
// postponed break was not taken, so it counts for nothing.
C.endBreak = function (how) {
  var s = this.state.session, k = s && s.brk;
  if (!k) return;
  if (how !== 'postpone') {
    s.breaks += 1;
    s.breakMs += Math.max(0, Math.min(this.now(), k.until) - k.s);
    if (k.kind === 'long') s.run = 0;
  }
  s.brk = null;
  if (k.screen) this.send({ t: 'breakScreen', on: false });
  if (this.view.mode === 'rest') this.view.mode = 'normal';
};

// The break ran out (`byUser` false) or the user ended it early.
C.breakOver = function (byUser) {
  var s = this.state.session;
  if (!s || !s.brk) return;
  var late = this.now() - s.brk.until >= MIN;
  this.endBreak(byUser ? 'skip' : 'over');
  if (!byUser && !late) this.notify('break-end', I.t('Break over'), I.t('Ready for the next block?'));
  this.bubble(this.line('teaOver'), { speak: !byUser && this.state.rules.speak && !late });
  this.view.card = 'setup';
  this.changed(true);
};

C.skipBreak = function () { this.breakOver(true); };

C.postponeBreak = function () {
  if (!this.state.session || !this.state.session.brk) return false;
  return this.moreTime();
};

// Five more minutes on the same task, at once and without the dojo: the
// user is at work already. The break that was due comes after them.
C.moreTime = function () {
  var s = this.state.session;
  if (!s || this.block()) return false;
  if (!s.task) { this.endBreak('postpone'); this.openCard('setup'); return false; }
  this.endBreak('postpone');
  s.block = { phase: 'run', s: this.now(), planned: POSTPONE_MS, pausedMs: 0, pausedSince: null, held: false,
    practice: false, esc: R.newEscalation(), nudges: 0, more: true };
  stampBlock(s.block, this.mono(), this.bootId);
  this.withdraw('block-end');
  this.syncDnd();
  this.bubble(this.line('more'));
  this.view.card = this.view.card ? 'block' : null;
  this.changed(true);
  return true;
};

C.closeSession = function () {
  var s = this.state.session;
  if (!s) return null;
  this.state.session = null;
  this.send({ t: 'session', on: false });
  return s;
};

C.endSession = function () {
  var s = this.state.session;
  if (!s) { this.bubble(this.line('noSession')); this.emit('render'); return; }
  var b = s.block;
  if (b && b.phase === 'dojo') this.cancelDojo();
  if (b && b.phase === 'run') this.finishBlock(false);
  if (this.view.mode === 'preview') this.endPreview();
  this.endBreak('skip');
  this.closeSession();
  this.send({ t: 'strike', on: false });
  this.withdraw('block-end');
  this.withdraw('break-end');
  this.view.summary = { count: s.count, ms: s.ms, since: s.since, until: this.now(), breaks: s.breaks, breakMs: s.breakMs };
  var blocks = I.tn(s.count, '{n} block', '{n} blocks');
  if (s.count) {
    this.notify('session-summary', I.t('Session complete'),
      I.t('{blocks}, {mins} focused.', { blocks: blocks, mins: U.minutes(s.ms) }));
  }
  this.bubble(s.count ? this.line('ended', { count: blocks, mins: U.minutes(s.ms) })
    : this.line('endedEmpty'));
  this.view.card = 'summary';
  this.view.draft = null;
  this.changed(true);
};

C.practice = function () {
  if (this.block()) { this.bubble(this.line('midBlock')); this.emit('render'); return; }
  var s = this.state.session;
  this.beginBlock({ task: s && s.task || { id: '', title: I.t('Practice block'), hq: false },
    mins: PRACTICE_MINS, practice: true });
};

C.previewDojo = function () {
  var b = this.block();
  if (b) {
    if (b.phase === 'run') { this.bubble(this.line('midBlock')); this.emit('render'); }
    return;
  }
  if (this.view.mode !== 'normal') return;
  this.view.mode = 'preview';
  this.view.previewUntil = this.now() + PREVIEW_MS;
  this.view.dojoAt = this.now();
  this.send({ t: 'takeover', on: true, hide: false });
  this.emit('render');
};

C.endPreview = function () {
  if (this.view.mode !== 'preview') return;
  this.view.mode = 'normal';
  this.send({ t: 'takeover', on: false });
  this.emit('render');
};

C.toggleHidden = function () {
  this.view.hidden = !this.view.hidden;
  if (this.view.hidden) this.view.card = null;
  this.emit('render');
};

// The card a user expects from "open the dojo" depends on where they are.
C.homeCard = function () {
  var s = this.state.session;
  if (s && s.block && s.block.phase === 'run') return 'block';
  if (s && s.brk) return 'break';
  if (s) return 'setup';
  return 'home';
};

C.openCard = function (name) {
  if (name === 'setup') this.currentDraft();
  // A card over a click-through panel would ignore every click.
  if (this.view.hidden) {
    this.view.hidden = false;
    this.bubble(this.line('shown'));
  }
  this.view.card = name;
  if (name === 'tidy' && this.view.sweep) this.view.sweepUnread = false;
  if (name === 'sweep') this.view.sweepUnread = false;
  this.send({ t: 'key' });
  this.emit('render');
};

C.closeCard = function () {
  if (this.view.card === 'welcome') { this.dismissWelcome(); return; }
  this.view.card = null;
  this.view.error = '';
  this.coachActivity();
  this.emit('render');
};

// At the coach's own panel the user is with the coach, not with the
// distraction in front: a card open, the pointer on the panel or the
// keyboard in it.
C.withCoach = function () {
  var p = this.view.inPanel;
  return !!this.view.card || p.pointer || p.keyboard;
};

// A step held back while the user was in the panel comes as they leave.
C.inPanel = function (p) {
  if (!U.isObj(p)) return;
  var was = this.withCoach();
  this.view.inPanel = { pointer: p.pointer === true, keyboard: p.keyboard === true };
  if (was && !this.withCoach()) this.coachActivity();
};

C.openDojo = function () {
  if (this.view.mode === 'preview') { this.endPreview(); return; }
  if (this.view.mode === 'dojo') return;
  this.openCard(this.homeCard());
};

C.toggleCard = function () {
  if (this.view.card) this.closeCard(); else this.openDojo();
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

// --- coaching -----------------------------------------------------------

C.activity = function (sample) {
  if (!U.isObj(sample)) return;
  this.lastSample = sample;
  this.sampleAt = this.see();
  this.emit('sample');
  this.coachActivity();
};

// The host sends a sample when it changes, and a resting user changes
// nothing: the rest goes on counting from the last sample until the next.
C.sampleNow = function (m) {
  var sample = this.lastSample;
  if (!sample) return null;
  var since = Math.max(0, Math.floor((m - this.sampleAt) / 1000));
  return Object.assign({}, sample, { idle: U.num(sample.idle, 0, 0) + since });
};

C.coachActivity = function () {
  var s = this.state.session, b = s && s.block;
  if (!b || b.phase !== 'run' || b.held || this.clock.asleep || this.view.mode !== 'normal' && this.view.mode !== 'whack') return;
  var now = this.mono(), rules = this.state.rules;
  var sample = this.sampleNow(now);
  if (!sample) return;
  var idleSec = sample.idle;
  var idle = R.isIdle(rules, sample);
  var dirty = false;
  if (idle && b.pausedSince === null) {
    // The clock stops from the moment the idle limit was passed, not from
    // the moment we noticed.
    b.pausedSince = Math.min(now, Math.max(b.t, now - (idleSec - rules.idleLimit) * 1000));
    this.bubble(this.line('paused'));
    dirty = true;
  } else if (!idle && b.pausedSince !== null && this.backSince(now - idleSec * 1000)) {
    var back = Math.min(now, Math.max(b.pausedSince, now - idleSec * 1000));
    b.pausedMs += back - b.pausedSince;
    b.pausedSince = null;
    this.bubble(this.line('back'));
    dirty = true;
  }
  var violation = R.check(rules, sample);
  // A step due while the user is with the coach waits until they leave it,
  // so no whack starts under the pointer or swallows a click on the card.
  var step = this.withCoach() ? null : R.escalate(b.esc, rules, now, violation, idle);
  if (step) {
    b.nudges += 1;
    var vars = { what: violation.what, task: s.task ? s.task.title : I.t('your task') };
    var text = this.line('nudge' + Math.min(4, ['bubble', 'speak', 'flash', 'whack'].indexOf(step.action) + 1), vars);
    this.bubble(text, { tone: step.action === 'bubble' ? 'nudge' : 'stern', speak: step.action === 'speak' });
    if (step.action === 'flash') this.send({ t: 'flash' });
    if (step.action === 'whack') this.startWhack();
    dirty = true;
  }
  if (dirty) this.changed(false);
};

// The host's word that the machine is about to sleep, or woke. Asleep, the
// block waits as when the user is away, saved at once in case the machine
// never wakes; awake, it runs again when input shows the user is back.
C.sleep = function (what) {
  if (!U.isObj(what) || typeof what.asleep !== 'boolean') return;
  var m = this.see(), b = this.block();
  this.clock.asleep = what.asleep;
  if (what.asleep) {
    if (b && b.phase === 'run' && b.pausedSince === null) b.pausedSince = m;
    this.changed(true);
  } else {
    this.clock.wokeAt = m;
  }
};

// Input from before the machine slept is no sign that the user is back
// from it: only input after the wake ends a pause that spans one.
C.backSince = function (inputAt) {
  var b = this.block();
  return this.clock.wokeAt === null || b.pausedSince > this.clock.wokeAt || inputAt >= this.clock.wokeAt;
};

var STATE_WHY = ['tooBig', 'notAFile', 'notAnObject', 'cannotRead', 'cannotWrite'];

// What became of the saved state, from the host: the user must hear it,
// since nothing else would show that progress is not being kept.
C.stateProblem = function (p) {
  if (!U.isObj(p)) return;
  var why = STATE_WHY.indexOf(p.why) >= 0 ? this.line(p.why) : U.str(p.why), kept = U.str(p.kept);
  var key = p.problem === 'unsaved' ? 'stateUnsaved' : kept ? 'stateUnread' : 'stateStuck';
  this.bubble(this.line(key, { why: why, kept: kept.split('/').pop(), path: U.str(p.path) }), { tone: 'stern', ms: 30000 });
  this.emit('render');
};

C.startWhack = function () {
  if (this.view.mode !== 'normal') return;
  this.view.mode = 'whack';
  this.view.whackAt = this.now();
  this.send({ t: 'whack', on: true });
};

C.whackDone = function () {
  if (this.view.mode !== 'whack') return;
  this.view.mode = 'normal';
  this.send({ t: 'whack', on: false });
  this.emit('render');
};

C.setRules = function (patch) {
  this.view.rulesBefore = null;
  var merged = Object.assign({}, this.state.rules, patch);
  this.state.rules = R.sanitize(merged);
  this.syncDnd();
  this.changed(false);
};

// Restoring the defaults can be taken back once.
C.resetRules = function () {
  this.view.rulesBefore = this.state.rules;
  this.state.rules = R.sanitize(null);
  this.syncDnd();
  this.changed(false);
};

C.undoResetRules = function () {
  if (!this.view.rulesBefore) return;
  this.state.rules = this.view.rulesBefore;
  this.view.rulesBefore = null;
  this.syncDnd();
  this.changed(false);
};

// --- tidy and sweeps ----------------------------------------------------

C.tidyScopes = function () {
  var s = T.scopesValid(this.state.prefs.scopes);
  return s.length ? s : ['desktop', 'downloads'];
};

C.openTidy = function () {
  this.openCard('tidy');
  this.planTidy();
};

C.setScopes = function (list) {
  this.state.prefs.scopes = T.scopesValid(list);
  this.persist();
};

C.planTidy = function () {
  var scopes = this.tidyScopes();
  this.view.tidy = { phase: 'planning', scopes: scopes, result: null };
  this.send({ t: 'files', op: 'plan', scopes: scopes });
  this.emit('render');
};

// A run plans afresh on the host, with the same scopes the user looked at.
C.runTidy = function () {
  var t = this.view.tidy;
  var scopes = t.scopes || this.tidyScopes();
  this.view.tidy = { phase: 'running', scopes: scopes, result: t.result };
  this.send({ t: 'files', op: 'run', scopes: scopes });
  this.emit('render');
};

C.undoTidy = function () {
  var t = this.view.tidy;
  this.view.tidy = { phase: 'undoing', scopes: t.scopes, result: t.result, lastRun: t.lastRun };
  this.send({ t: 'files', op: 'undo' });
  this.emit('render');
};

C.files = function (answer) {
  var v = T.answer(answer), t = this.view.tidy;
  var phase = { plan: 'plan', run: 'ran', undo: 'undone', error: 'error' }[v.kind];
  this.view.tidy = { phase: phase, scopes: t.scopes, result: v, lastRun: v.kind === 'run' ? v : t.lastRun };
  if (this.view.card !== 'tidy' && !this.block()) this.view.card = 'tidy';
  this.emit('render');
};

C.openReport = function (path) {
  if (typeof path === 'string' && path) this.send({ t: 'openfile', path: path });
};

C.hq = function (d) {
  this.digest = H.digest(d);
  var ids = {};
  this.digest.focus.concat(this.digest.todo).forEach(function (t) { ids[t.id] = 1; });
  var kept = this.state.doneIds.filter(function (id) { return ids[id]; });
  if (kept.length !== this.state.doneIds.length) { this.state.doneIds = kept; this.persist(); }
  var d0 = this.view.draft;
  if (d0 && d0.taskId && !this.taskOptions().some(function (t) { return t.id === d0.taskId; })) d0.taskId = '';
  this.emit('render');
};

C.time = function (config) {
  this.projects = H.projects(config);
  this.running = H.running(config, this.projects);
  this.tally = P.tallyOf(config);
  // A block set up before the projects came would otherwise go unlogged.
  var d0 = this.view.draft;
  if (d0 && !this.projects.some(function (p) { return p.key === d0.project; })) {
    var t = this.taskOptions().filter(function (x) { return x.id === d0.taskId; })[0];
    d0.project = H.suggestProject(t, this.projects) || this.newDraft().project;
  }
  this.emit('render');
};

// Said after a folder's TAVIK.time and TAVIK.hq, so the counts are the ones the cards now show.
C.folder = function (chosen) {
  var path = U.str(chosen && chosen.path);
  var ids = {};
  this.digest.focus.concat(this.digest.todo).forEach(function (t) { ids[t.id] = 1; });
  var found = I.tn(Object.keys(ids).length, '{n} task', '{n} tasks') + ', ' + I.tn(this.projects.length, '{n} project', '{n} projects');
  this.bubble(this.line('folder', { found: found, folder: path.replace(/\/+$/, '').split('/').pop() || path }));
  this.emit('render');
};

C.sweep = function (rec, isNew) {
  this.view.sweep = { data: T.sweep(rec), isNew: isNew === true };
  if (isNew === true) {
    var busy = !!this.block() || this.view.mode !== 'normal';
    this.view.sweepUnread = true;
    if (!busy) {
      this.bubble(this.line('sweep', { title: this.view.sweep.data.title }));
      if (!this.view.card || this.view.card === 'home') this.view.card = 'sweep';
    }
  }
  this.emit('render');
};

// The host's word on the workspace's shared records: told once per change,
// so each notice is shown as it comes.
C.timeLogNotice = function (n) {
  n = U.isObj(n) ? n : {};
  var added = Math.max(0, Math.round(U.num(n.added, 0, 0)));
  var pending = Math.max(0, Math.round(U.num(n.pending, 0, 0)));
  var attention = typeof n.attention === 'string' && n.attention ? n.attention : null;
  var before = this.view.timeLog || { pending: 0, attention: null };
  this.view.timeLog = { added: added, pending: pending, attention: attention };
  if (added > 0) this.bubble(I.tn(added, '{n} block from another computer added to your log.', '{n} blocks from another computer added to your log.'));
  if (pending > 0 && before.pending === 0) {
    this.bubble(I.tn(pending, '{n} record waiting to be written to your workspace; Ostrel keeps trying.',
      '{n} records waiting to be written to your workspace; Ostrel keeps trying.'));
  }
  if (attention && attention !== before.attention) this.bubble(attention);
  this.emit('render');
};

// --- small actions ------------------------------------------------------

C.toggleCorner = function () {
  this.state.corner = this.state.corner === 'bl' ? 'br' : 'bl';
  this.send({ t: 'corner', c: this.state.corner });
  this.changed(false);
};

C.summaryText = function () {
  var b = this.view.lastBlock, sm = this.view.summary;
  if (this.view.card === 'summary' && sm) {
    return '🐸 ' + I.t('Focus session {from}–{to}: {blocks}, {mins} focused.', { from: U.clock(sm.since), to: U.clock(sm.until),
      blocks: I.tn(sm.count, '{n} block', '{n} blocks'), mins: U.minutes(sm.ms) });
  }
  if (!b) return '';
  var vars = { mins: U.minutes(b.focused), task: b.task, project: this.projectName(b.p), from: U.clock(b.s), to: U.clock(b.e) };
  var text = b.task ? (b.p ? I.t('{mins} focus block on “{task}” ({project}), {from}–{to}', vars) : I.t('{mins} focus block on “{task}”, {from}–{to}', vars))
    : (b.p ? I.t('{mins} focus block ({project}), {from}–{to}', vars) : I.t('{mins} focus block, {from}–{to}', vars));
  return '🐸 ' + text + (b.completed ? '.' : I.t(', ended early.'));
};

C.copySummary = function () {
  var text = this.summaryText();
  if (!text) return;
  this.send({ t: 'copy', text: text });
  this.bubble(this.line('copied'));
  this.emit('render');
};

C.openLink = function (url) {
  if (/^https?:\/\//.test(String(url))) this.send({ t: 'open', url: String(url) });
};

C.pathStats = function () {
  var self = this;
  return P.stats(this.state.blocks, this.state.carry, this.now(), function (k) { return self.projectName(k); },
    { tally: this.tally });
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

export { Coach, PRACTICE_MINS, PREVIEW_MS, WHACK_MAX_MS, EXTEND_MS, POSTPONE_MS, MAX_BLOCK_MS, TASK_MAX, BREATH_MS };
