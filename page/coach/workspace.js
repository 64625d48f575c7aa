// What comes from the workspace: its tasks and time configuration, the
// folder choice, tidy runs and their undo, inbox sweeps, time-log notices.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import * as U from './util.js';
import * as P from './path.js';
import * as H from './hq.js';
import * as T from './tidy.js';
import * as I from './i18n.js';

var C = {};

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

export default C;
