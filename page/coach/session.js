// Sessions and blocks: the draft, the dojo, a block's run and end, pausing,
// the session's close and its summary.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import * as U from './util.js';
import * as R from './rules.js';
import * as P from './path.js';
import * as H from './hq.js';
import * as S from './store.js';
import * as I from './i18n.js';
import { EXTEND_MS, MAX_BLOCK_MS, MIN, PRACTICE_MINS, PREVIEW_MS, TASK_MAX } from './limits.js';
import { stampBlock } from './clock.js';

var C = {};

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

C.pathStats = function () {
  var self = this;
  return P.stats(this.state.blocks, this.state.carry, this.now(), function (k) { return self.projectName(k); },
    { tally: this.tally });
};

export default C;
