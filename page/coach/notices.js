// What the desktop is told and answers: notifications and their buttons,
// Do Not Disturb, a saved state the host could not read or write.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import * as U from './util.js';
import * as I from './i18n.js';
import { QUOTE_MAX } from './limits.js';

var C = {};

C.notifyBlockEnd = function (rec) {
  var kind = this.nextBreak(), mins = U.minutes(this.breakMs(kind));
  var what = rec.task ? I.t('{mins} on “{task}”.', { mins: U.minutes(rec.focused), task: U.shorten(rec.task, QUOTE_MAX) })
    : I.t('{mins} of focus.', { mins: U.minutes(rec.focused) });
  var next = kind === 'long' ? I.t('Time for a long break: {mins}.', { mins: mins }) : I.t('Time for a break: {mins}.', { mins: mins });
  this.notify('block-end', I.t('Block complete'), what + ' ' + next,
    [{ id: 'break', label: I.t('Take a break') }, { id: 'extend', label: I.t('+5 min') }]);
};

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

export default C;
