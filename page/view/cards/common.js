// What every card shares: its header, the question asked over its footer,
// and the one way a card is closed by hand.
import * as I from '../../coach/i18n.js';
import { rulesUnsaved } from './rules.js';
import { btn, h, words } from '../dom.js';
import { scheduleHits } from '../hits.js';
import { $, coach, els } from '../state.js';

export function header(title, closable) {
  return h('header', null, h('h2', { id: 'card-title', tabindex: '-1' }, title),
    closable === false ? null : h('button', { type: 'button', class: 'x', 'aria-label': I.t('Close'), title: I.t('Close (Esc)'),
      onclick: function () { closeCard(); } }, '×'));
}

// The tray item's own title, as the host's translation shows it.
export function chooseFolder() { return '“' + I.t('Choose CLAUDE folder…') + '”'; }

export function workspaceHint() {
  return h('div', { class: 'note warn small' },
    words(I.t('No tasks from your workspace folder yet. To see them here, choose your workspace folder (the one that holds {file}) from the tray menu: {item}.'),
      { file: h('code', null, 'dashboards/command-center.html'), item: chooseFolder() }),
    ' ', I.t('You can always type a task instead.'));
}

// A question asked inside the card, over its sticky footer: `answers` are
// [label, action, class] triples; any answer takes the question away.
export function ask(text, answers) {
  var foot = els.card.querySelector('.foot');
  if (!foot) return;
  var old = foot.querySelector('.ask');
  if (old) old.remove();
  var box = h('div', { class: 'ask note warn', role: 'alertdialog', 'aria-label': text },
    h('p', null, text),
    h('div', { class: 'row' }, answers.map(function (a) {
      return btn(a[0], function () { box.remove(); scheduleHits(); a[1](); }, a[2]);
    })));
  foot.insertBefore(box, foot.firstChild);
  var first = box.querySelector('.btn');
  if (first) first.focus({ preventScroll: true });
  scheduleHits();
}

// Every way of closing a card by hand comes here, so unsaved rules are
// never dropped without a word.
export function closeCard(then) {
  var done = function () { coach.closeCard(); if (then) then(); };
  if (!rulesUnsaved()) { done(); return; }
  ask(I.t('Your rule changes are not saved.'), [[I.t('Keep editing'), function () { var t = $('r-sites'); if (t) t.focus(); }, 'primary'],
    [I.t('Discard'), done, 'quiet']]);
}

// "Add youtube.com": whatever is in front right now, one click from a rule.
