// Breaks: which comes next, how long, taking, ending, skipping and
// postponing one.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import * as U from './util.js';
import * as R from './rules.js';
import * as I from './i18n.js';
import { MIN, POSTPONE_MS } from './limits.js';
import { stampBlock } from './clock.js';

var C = {};

// The kind of break the next one is: long once every `longEvery` blocks.
C.nextBreak = function () {
  var s = this.state.session;
  return s && s.run >= this.state.rules.longEvery ? 'long' : 'short';
};

C.breakMs = function (kind) {
  var r = this.state.rules;
  return (kind === 'long' ? r.longBreak : r.shortBreak) * MIN;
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

export default C;
