// The block clock and the page's wakes: a block's time on the monotonic
// clock, what a restored block is worth after a sleep or a reboot, when the
// page must run next, and whether it may rest or go away meanwhile.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import { BREATH_MS, LOAD_SLACK_MS, MIN, WHACK_MAX_MS } from './limits.js';

var C = {};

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

export function stampBlock(b, m, bootId) { b.t = m; b.seen = m; b.boot = bootId; }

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
  if (v.bubble) at(now + v.bubble.until - this.mono());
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

// Nothing but the resting tavik shows, nothing is under way and the user is
// not in the panel: the host may end the page until something needs it, and
// load it again then.
C.quiet = function () {
  var v = this.view, busy = ['planning', 'running', 'undoing'];
  return !this.state.session && !this.withCoach() && v.mode === 'normal' && !v.bubble && busy.indexOf(v.tidy.phase) < 0;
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

export default C;
