// The panel: which card is open, the tavik hidden or shown, its corner,
// the user in the panel, links out.
// Methods of the coach, put on Coach.prototype in coach.js: `this` is the coach.
import * as U from './util.js';

var C = {};

C.dismissWelcome = function (next) {
  this.state.welcomed = true;
  this.view.card = null;
  this.persist();
  if (next) this.openCard(next); else this.emit('render');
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
  this.reportRest();
};

C.openDojo = function () {
  if (this.view.mode === 'preview') { this.endPreview(); return; }
  if (this.view.mode === 'dojo') return;
  this.openCard(this.homeCard());
};

C.toggleCard = function () {
  if (this.view.card) this.closeCard(); else this.openDojo();
};

C.toggleCorner = function () {
  this.state.corner = this.state.corner === 'bl' ? 'br' : 'bl';
  this.send({ t: 'corner', c: this.state.corner });
  this.changed(false);
};

C.openLink = function (url) {
  if (/^https?:\/\//.test(String(url))) this.send({ t: 'open', url: String(url) });
};

export default C;
