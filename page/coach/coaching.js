// Coaching from activity: a sample against the house rules, nudges that
// grow louder, the whack, sleep and wake; and the rules themselves.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import * as U from './util.js';
import * as R from './rules.js';
import * as I from './i18n.js';

var C = {};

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

export default C;
