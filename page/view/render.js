// Drawing: the cards, layers, dock and bubble from the coach's view, and
// the parts that change every second updated in place.
import * as U from '../coach/util.js';
import * as I from '../coach/i18n.js';
import { BREATH_MS } from '../coach/limits.js';
import { frog } from '../coach/frog.js';
import { cardKey, cards } from './cards/index.js';
import { liveSuggestion } from './cards/rules.js';
import { renderDojo, renderRest, runWhack } from './screens.js';
import { add, h, linkify } from './dom.js';
import { scheduleHits } from './hits.js';
import { $, beltColor, coach, doc, els, reduced, root, ui } from './state.js';

export function render(force) {
  var v = coach.view;
  renderBody(v);
  renderLayers(v);
  renderDock(v);
  renderCard(v, force === true);
  renderBubble(v);
  live();
  scheduleHits();
}

export function fillsViewport(mode) { return mode === 'dojo' || mode === 'preview' || mode === 'rest'; }

// The corner and the bubble's mood are for the stylesheet.
function renderBody(v) {
  var body = doc.body;
  body.className = coach.state.corner === 'bl' ? 'bl' : 'br';
  if (v.bubble && !v.hidden && v.mode === 'normal') body.classList.add('has-bubble');
  if (cardName(v)) body.classList.add('has-card');
  if (v.bubble && v.bubble.tone !== 'calm') body.classList.add(v.bubble.tone === 'joy' ? 'joy' : 'nudge');
}

// The dojo takeover and its preview fill the viewport; whack mode leaps
// across it. Both are built once, when their mode begins.
function renderLayers(v) {
  var mode = v.mode, dojo = fillsViewport(mode);
  if (dojo && ui.shown.mode !== mode) {
    els.dojo.innerHTML = '';
    els.dojo.appendChild(mode === 'rest' ? renderRest() : renderDojo());
    setTimeout(function () { var m = $('dojo-main'); if (m) m.focus(); }, 30);
  }
  els.dojo.hidden = !dojo;
  if (mode === 'whack' && ui.shown.mode !== 'whack') { els.whack.hidden = false; runWhack(); }
  if (mode !== 'whack') { els.whack.hidden = true; els.whack.innerHTML = ''; }
  ui.shown.mode = mode;
}

function renderDock(v) {
  els.dock.hidden = v.hidden || fillsViewport(v.mode) || v.mode === 'whack';
  var color = beltColor();
  if (els.frog.dataset.belt !== color) { els.frog.dataset.belt = color; els.frog.innerHTML = frog(color); }
  var what = frogAction(v);
  if (els.frog.getAttribute('aria-label') !== what) { els.frog.setAttribute('aria-label', what); els.tip.textContent = what; }
}

// What a click on the frog does right now, for its label and tooltip.
function frogAction(v) {
  if (cardName(v)) return I.t('Close this card');
  return { block: I.t('Show your block'), 'break': I.t('Show your tea break'), setup: I.t('Set up the next block'), home: I.t('Open Home') }[coach.homeCard()];
}

// The bubble is one polite live region, there from the start and never
// rebuilt, whose words change in place: many screen readers skip a region
// that arrives already filled. Beside an open card there is no room for
// it, and over it the bubble would hide its buttons: there the words are
// the card's first line, and the region, out of sight, still says them.
function renderBubble(v) {
  if (!ui.said) {
    add(els.bubble, [h('span', { class: 'who' }, I.t('Master Tolm'), h('span', { class: 'shut', 'aria-hidden': 'true' }, I.t('× click to close'))),
      ui.said = h('span', { dir: 'auto', class: 'said' })]);
  }
  var say = els.card.querySelector('.say');
  var inCard = !!cardName(v);
  var text = v.bubble && !v.hidden ? v.bubble.text : '';
  if (els.bubble.dataset.text !== text) {
    els.bubble.dataset.text = text;
    ui.said.textContent = '';
    add(ui.said, linkify(text));
  }
  els.bubble.className = 'bubble ' + (v.bubble ? v.bubble.tone : '') + (text && !inCard ? '' : ' unseen');
  if (!(text && inCard)) { if (say) say.remove(); return; }
  if (say && say.dataset.text === v.bubble.text) return;
  if (say) say.remove();
  say = h('div', { class: 'say ' + v.bubble.tone },
    h('span', { class: 'who' }, I.t('Master Tolm')), h('span', { dir: 'auto', class: 'said' }, linkify(v.bubble.text)),
    h('button', { type: 'button', class: 'x small', 'aria-label': I.t('Dismiss'), onclick: function () { coach.dismissBubble(); } }, '×'));
  say.dataset.text = v.bubble.text;
  var head = els.card.querySelector('header');
  els.card.insertBefore(say, head ? head.nextSibling : els.card.firstChild);
}

// The card to show, or null: none over the dojo or whack mode, and none
// while the tavik is hidden, when the panel lets every click through. A
// card that comes up meanwhile waits until the tavik is shown again.
function cardName(v) {
  var name = fillsViewport(v.mode) || v.mode === 'whack' || v.hidden ? null : v.card;
  return name && cards[name] ? name : null;
}

function renderCard(v, force) {
  var name = cardName(v);
  if (!name) { clearCard(); return; }
  var key = cardKey(name);
  if (!force && key === ui.shown.key) return;
  var again = ui.shown.card === name;
  var focus = again ? focusInCard() : null;
  var scroll = again ? els.card.scrollTop : 0;
  els.card.innerHTML = '';
  add(els.card, cards[name].build());
  els.card.hidden = false;
  els.card.scrollTop = scroll;
  if (!again || !restoreFocus(focus)) focusOpened(cards[name], again && !focus);
  ui.shown.card = name; ui.shown.key = key;
}

// A card closing under the keyboard hands it to the frog, not to nowhere.
function clearCard() {
  var had = els.card.contains(doc.activeElement);
  els.card.hidden = true; els.card.innerHTML = ''; ui.shown.card = null; ui.shown.key = null;
  if (had && !els.dock.hidden) els.frog.focus({ preventScroll: true });
}

// What has the keyboard inside the card, to give it back after a rebuild.
function focusInCard() {
  var active = doc.activeElement;
  if (!active || !els.card.contains(active) || !active.id) return null;
  var caret = null;
  try { if (typeof active.selectionStart === 'number') caret = [active.selectionStart, active.selectionEnd]; } catch (e) { caret = null; }
  return { id: active.id, caret: caret };
}

// A control replaced by its opposite hands the keyboard on: Pause becomes Resume.
var SUCCESSOR = { pause: 'resume', resume: 'pause' };

// Whether the keyboard found its way back; false when the control is gone.
function restoreFocus(focus) {
  if (!focus) return true;
  var el = $(focus.id) || (SUCCESSOR[focus.id] && $(SUCCESSOR[focus.id]));
  if (!el) return false;
  el.focus({ preventScroll: true });
  if (focus.caret && typeof el.setSelectionRange === 'function') {
    try { el.setSelectionRange(focus.caret[0], focus.caret[1]); } catch (e) { /* not a text field */ }
  }
  return true;
}

// An opening card takes the keyboard: the chosen task, else its first
// control, else its title. Opened from the keyboard (a hot key, the tray,
// a key in the page) the control shows where the keyboard is; opened by a
// click it does not. Either way the ring is the one :focus-visible draws,
// so it moves with the focus and is never on two controls at once.
doc.addEventListener('pointerdown', function () { ui.pointedAt = root.performance.now(); }, true);
function focusOpened(card) {
  var first = card.focus === 'title' ? $('card-title') : els.card.querySelector('input[name=task]:checked') ||
    els.card.querySelector('input, select, textarea, .btn') || $('card-title');
  var byPointer = root.performance.now() - ui.pointedAt < 1000;
  setTimeout(function () {
    if (!first || !first.isConnected) return;
    first.focus({ preventScroll: true, focusVisible: !byPointer && first.id !== 'card-title' });
  }, 30);
}

// The parts that change every second are updated in place, never rebuilt,
// and only where the text differs: a write of the same text still costs a
// layout and a repaint.
function setText(el, text) { if (el.textContent !== text) { el.textContent = text; ui.wrote = true; } }
function setAttr(el, name, value) { if (el.getAttribute(name) !== value) { el.setAttribute(name, value); ui.wrote = true; } }
function setProp(el, name, value) { if (el[name] !== value) { el[name] = value; ui.wrote = true; } }

export function live() {
  var b = coach.blockInfo(), now = coach.now();
  ui.wrote = false;
  liveBadge(b, now);
  Object.keys(LIVE).forEach(function (name) {
    Array.prototype.forEach.call(els.stage.querySelectorAll('[data-live="' + name + '"]'), function (el) {
      LIVE[name](el, b, now);
    });
  });
  if (ui.wrote) scheduleHits();
  wakeForNextChange(now);
}

// One timer at most, for the next moment the clock alone changes the page;
// at rest there is none.
function wakeForNextChange(now) {
  if (ui.wake !== null) clearTimeout(ui.wake);
  var at = coach.nextChange(now);
  coach.reportRest();
  ui.wake = at === null ? null : setTimeout(function () {
    ui.wake = null;
    coach.tick();
    if (ui.wake === null) wakeForNextChange(coach.now());  // a tick that drew nothing
  }, at - now);
}

function liveBadge(b, now) {
  var v = coach.view;
  var running = b && b.phase === 'run';
  var brk = !running && coach.state.session && coach.state.session.brk;
  setProp(els.badge, 'hidden', !(running || brk) || v.hidden || v.mode !== 'normal' || v.card === 'block' || v.card === 'break');
  if (running) {
    badgeText(b.paused ? '⏸' : '', U.badgeCountdown(b.remaining));
    els.badge.classList.toggle('paused', b.paused);
    setProp(els.badge, 'title', b.held ? I.t('Paused') : b.paused ? I.t('Paused while you are away') : I.t('Time left in this block'));
  } else if (brk) {
    badgeText('☕', U.badgeCountdown(brk.until - now));
    els.badge.classList.remove('paused');
    setProp(els.badge, 'title', I.t('Tea break'));
  }
}

// The symbol is decoration; the words beside it say the same.
var badgeIco = h('span', { class: 'ico', 'aria-hidden': 'true' }), badgeWords = h('span');
els.badge.textContent = '';
add(els.badge, [badgeIco, badgeWords]);
function badgeText(ico, text) {
  setText(badgeIco, ico ? ico + ' ' : '');
  setText(badgeWords, text);
}

// By the element's data-live name: how it shows the block `b` at `now`.
var LIVE = {
  left: function (el, b) { if (b) setText(el, U.countdown(b.remaining)); },
  progress: function (el, b) {
    if (!b) return;
    var p = Math.round(100 * b.focused / b.planned);
    setProp(el.style, 'width', p + '%');
    setAttr(el.parentNode, 'aria-valuenow', String(p));
  },
  state: function (el, b) {
    if (!b) return;
    setText(el, b.held ? I.t('Paused. The clock waits until you press Resume.')
      : b.paused ? I.t('Paused: you seem away. It runs again when you are back.')
      : b.nudges ? I.tn(b.nudges, 'Master Tolm has nudged you once this block.', 'Master Tolm has nudged you {n} times this block.')
        : I.t('Steady. No nudges this block.'));
  },
  'break': function (el, b, now) {
    var s = coach.state.session;
    if (s && s.brk) setText(el, U.countdown(s.brk.until - now));
  },
  preview: function (el, b, now) {
    setText(el, I.t('{n} s', { n: Math.max(0, Math.ceil((coach.view.previewUntil - now) / 1000)) }));
  },
  suggest: function (el) { liveSuggestion(el); },
  breath: function (el, b, now) {
    setText(el, reduced.matches ? I.t('Breathe slowly') : (Math.floor((now - coach.view.dojoAt) / BREATH_MS) % 2 ? I.t('Breathe out') : I.t('Breathe in')));
  }
};
