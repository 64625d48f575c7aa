// The coach's saved state: its shape, how a saved copy is read back, and the
// debounced writer that hands it to the host.
import * as U from './util.js';
import * as R from './rules.js';
import * as P from './path.js';

var VERSION = 1;
var KEEP_BLOCKS = 400;
// The setup card's presets; any whole minute in BLOCK_MINS is allowed.
var LENGTHS = [15, 25, 50, 90];
var BLOCK_MINS = [5, 240];
var KEEP_PROJECT_MINS = 100;

function defaults() {
  return {
    v: VERSION, rules: R.sanitize(null), corner: 'br',
    prefs: { mins: 25, project: '', scopes: ['desktop', 'downloads'], projectMins: {} },
    blocks: [], carry: P.emptyCarry(), session: null, doneIds: [], welcomed: false
  };
}

function restoreTask(t) {
  if (!U.isObj(t) || typeof t.title !== 'string' || !t.title.trim()) return null;
  return { id: U.str(t.id), title: t.title, hq: !!(t.hq && typeof t.id === 'string' && t.id) };
}

// `t`, `seen` and the pause and escalation times are readings of the block
// clock of boot `boot`; a block without them (saved before there was one)
// keeps its times on the wall clock, and `t` is null.
function restoreBlock(b) {
  if (!U.isObj(b) || (b.phase !== 'dojo' && b.phase !== 'run')) return null;
  if (typeof b.s !== 'number' || typeof b.planned !== 'number' || b.planned <= 0) return null;
  var mono = typeof b.t === 'number' && typeof b.seen === 'number';
  return {
    phase: b.phase, s: b.s, planned: b.planned,
    t: mono ? b.t : null, seen: mono ? b.seen : null, boot: U.str(b.boot),
    pausedMs: U.num(b.pausedMs, 0, 0), pausedSince: typeof b.pausedSince === 'number' ? b.pausedSince : null,
    held: b.held === true && typeof b.pausedSince === 'number',
    practice: !!b.practice, esc: R.restoreEscalation(b.esc), nudges: Math.round(U.num(b.nudges, 0, 0)),
    more: b.more === true
  };
}

function restoreSession(s) {
  if (!U.isObj(s) || typeof s.since !== 'number') return null;
  var brk = U.isObj(s.brk) && typeof s.brk.s === 'number' && typeof s.brk.until === 'number'
    ? { s: s.brk.s, until: s.brk.until, kind: s.brk.kind === 'long' ? 'long' : 'short', screen: s.brk.screen === true } : null;
  return {
    since: s.since, count: Math.round(U.num(s.count, 0, 0)), ms: U.num(s.ms, 0, 0),
    task: restoreTask(s.task), project: U.str(s.project), mins: U.num(s.mins, 25, 1, 240),
    block: restoreBlock(s.block), brk: brk,
    run: Math.round(U.num(s.run, 0, 0)), breaks: Math.round(U.num(s.breaks, 0, 0)), breakMs: U.num(s.breakMs, 0, 0)
  };
}

function restoreBlockRecord(b) {
  if (!U.isObj(b) || typeof b.s !== 'number' || typeof b.e !== 'number') return null;
  return { s: b.s, e: b.e, p: U.str(b.p), task: U.str(b.task), taskId: U.str(b.taskId),
    planned: U.num(b.planned, 0, 0), focused: U.num(b.focused, 0, 0),
    completed: !!b.completed, practice: !!b.practice };
}

function restoreCarry(c) {
  var out = P.emptyCarry();
  if (!U.isObj(c)) return out;
  out.focused = U.num(c.focused, 0, 0);
  out.blocks = Math.round(U.num(c.blocks, 0, 0));
  ['projects', 'days'].forEach(function (k) {
    if (U.isObj(c[k])) Object.keys(c[k]).forEach(function (x) {
      if (typeof c[k][x] === 'number' && c[k][x] > 0) out[k][x] = c[k][x];
    });
  });
  return out;
}

function restoreProjectMins(m) {
  var out = {};
  if (!U.isObj(m)) return out;
  Object.keys(m).slice(-KEEP_PROJECT_MINS).forEach(function (k) {
    if (typeof m[k] === 'number' && isFinite(m[k])) out[k] = Math.round(U.num(m[k], 25, BLOCK_MINS[0], BLOCK_MINS[1]));
  });
  return out;
}

// Anything unreadable falls back to its default, field by field: a damaged
// save must never cost the user their belts.
function restore(boot) {
  var s = defaults();
  var v = U.parseMaybe(boot);
  if (!U.isObj(v)) return s;
  s.rules = R.sanitize(v.rules);
  s.corner = v.corner === 'bl' ? 'bl' : 'br';
  if (U.isObj(v.prefs)) {
    s.prefs.mins = U.num(v.prefs.mins, 25, 1, 240);
    s.prefs.project = U.str(v.prefs.project);
    // Saves from before the workspace scope had its name call it "claude".
    if (Array.isArray(v.prefs.scopes)) {
      s.prefs.scopes = v.prefs.scopes.filter(function (x) { return typeof x === 'string'; })
        .map(function (x) { return x === 'claude' ? 'workspace' : x; });
    }
    s.prefs.projectMins = restoreProjectMins(v.prefs.projectMins);
  }
  if (Array.isArray(v.blocks)) s.blocks = v.blocks.map(restoreBlockRecord).filter(Boolean);
  s.carry = restoreCarry(v.carry);
  var f = P.fold(s.blocks, s.carry, KEEP_BLOCKS);
  s.blocks = f.blocks; s.carry = f.carry;
  s.session = restoreSession(v.session);
  if (Array.isArray(v.doneIds)) s.doneIds = v.doneIds.filter(function (x) { return typeof x === 'string'; }).slice(-200);
  s.welcomed = v.welcomed === true;
  return s;
}

// Collapses bursts of changes into one "save"; identical states are not
// written again.
function Saver(post, opts) {
  opts = opts || {};
  this.post = post;
  this.delay = opts.delay === undefined ? 700 : opts.delay;
  // Wrapped: the browser's timers refuse to be called as methods of another object.
  this.setTimeout = opts.setTimeout || function (fn, ms) { return setTimeout(fn, ms); };
  this.clearTimeout = opts.clearTimeout || function (id) { clearTimeout(id); };
  this.timer = null;
  this.pending = null;
  this.last = null;
}
Saver.prototype.schedule = function (state) {
  var self = this;
  this.pending = state;
  if (this.timer !== null) return;
  this.timer = this.setTimeout(function () { self.timer = null; self.flush(); }, this.delay);
};
Saver.prototype.flush = function (state) {
  if (state) this.pending = state;
  if (this.timer !== null) { this.clearTimeout(this.timer); this.timer = null; }
  if (!this.pending) return;
  var text = JSON.stringify(this.pending);
  this.pending = null;
  if (text === this.last) return;
  this.last = text;
  this.post({ t: 'save', state: JSON.parse(text) });
};

export { VERSION, KEEP_BLOCKS, LENGTHS, BLOCK_MINS, KEEP_PROJECT_MINS, defaults, restore, Saver };
