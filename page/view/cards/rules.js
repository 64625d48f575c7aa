// The house rules form, with the app or site in front one click from a rule.
import * as R from '../../coach/rules.js';
import * as I from '../../coach/i18n.js';
import { ask, header } from './common.js';
import { btn, h } from '../dom.js';
import { scheduleHits } from '../hits.js';
import { render } from '../render.js';
import { $, coach, ui } from '../state.js';

function ruleText(id, label, hint, list) {
  return [h('label', { class: 'field', for: id }, label), h('p', { class: 'hint', id: id + '-hint' }, hint),
    h('textarea', { id: id, rows: '4', 'aria-describedby': id + '-hint', spellcheck: 'false', dir: 'auto' }, list.join('\n'))];
}

function currentSuggestion() {
  var s = coach.lastSample;
  if (!s) return null;
  var parts = s.url ? R.splitUrl(s.url) : null;
  if (parts && parts.host) return { kind: 'sites', value: parts.host, label: I.t('Add {what}', { what: parts.host }) };
  if (s.app && !s.browser) return { kind: 'apps', value: s.app, label: I.t('Add {what}', { what: s.app }) };
  return null;
}

// Reads the rules form as it stands, saved or not.
function readRules() {
  return {
    sites: R.parseList($('r-sites').value), words: R.parseList($('r-words').value), apps: R.parseList($('r-apps').value),
    scrollLimit: Number($('r-scroll').value), idleLimit: Number($('r-idle').value),
    speak: $('r-speak').checked, flash: $('r-flash').checked, whack: $('r-whack').checked, chime: $('r-chime').checked,
    shortBreak: Number($('r-short').value), longBreak: Number($('r-long').value), longEvery: Number($('r-every').value),
    notify: $('r-notify').checked,
    // Kept as it was where the desktop has none: the rule still holds on a desktop that has one.
    dnd: $('r-dnd').getAttribute('aria-disabled') === 'true' ? coach.state.rules.dnd : $('r-dnd').checked, breakScreen: $('r-breakscreen').checked
  };
}

// Whether the rules form holds changes that "Save rules" has not kept.
export function rulesUnsaved() {
  if (ui.shown.card !== 'rules' || !$('r-sites')) return false;
  var now = R.sanitize(Object.assign({}, coach.state.rules, readRules()));
  return JSON.stringify(now) !== JSON.stringify(coach.state.rules);
}

// Updated in place so the form is never rebuilt under the user's typing.
export function liveSuggestion(el) {
  var sug = currentSuggestion();
  var label = sug ? sug.label : '';
  if (el.dataset.label === label) return;
  el.dataset.label = label;
  el.innerHTML = '';
  if (!sug) return;
  el.appendChild(btn(sug.label, function () {
    var ta = $(sug.kind === 'sites' ? 'r-sites' : 'r-apps');
    if (ta.value.split('\n').map(function (x) { return x.trim(); }).indexOf(sug.value) < 0) {
      ta.value = (ta.value.trim() ? ta.value.trim() + '\n' : '') + sug.value;
    }
    coach.setRules(readRules());
    render(true);
    var st = $('rules-status'); if (st) st.textContent = I.t('Added {what}.', { what: sug.value });
  }, 'quiet small'));
  scheduleHits();
}

function numberRule(id, label, key, r) {
  return [h('label', { class: 'field', for: id }, label),
    h('input', { type: 'number', id: id, min: String(R.LIMITS[key][0]), max: String(R.LIMITS[key][1]), value: String(r[key]) })];
}

export const rules = {
  focus: 'control',
  key: function () { return [JSON.stringify(coach.state.rules), !!coach.view.rulesBefore]; },
  build: function () {
    var r = coach.state.rules;
    var status = h('span', { class: 'small muted', role: 'status', id: 'rules-status' });
    var read = readRules;
    function save(r) { coach.setRules(r); render(true); var s = $('rules-status'); if (s) s.textContent = I.t('Saved.'); }
    return [header(I.t('House rules')),
      h('p', { class: 'small muted' }, I.t('During a block, breaking a rule earns a graded answer: a word in the bubble, then a spoken line, then a screen flash, then whack mode. Never more than one step a minute, and never while you are away.')),
      ruleText('r-sites', I.t('Distracting sites'), I.t('One address per line; youtube.com also covers m.youtube.com, reddit.com/r/all only that part.'), r.sites),
      ruleText('r-words', I.t('Title words'), I.t('Whole words in a window or tab title, for browsers that do not share their address.'), r.words),
      ruleText('r-apps', I.t('Distracting applications'), I.t('Application names as the system shows them.'), r.apps),
      h('p', { 'data-live': 'suggest' }),
      h('label', { class: 'field', for: 'r-scroll' }, I.t('Scroll-streak limit (seconds)')),
      h('input', { type: 'number', id: 'r-scroll', min: String(R.LIMITS.scrollLimit[0]), max: String(R.LIMITS.scrollLimit[1]), value: String(r.scrollLimit) }),
      h('label', { class: 'field', for: 'r-idle' }, I.t('Away after (seconds without input)')),
      h('p', { class: 'hint' }, I.t('Past this, the block clock pauses until you are back.')),
      h('input', { type: 'number', id: 'r-idle', min: String(R.LIMITS.idleLimit[0]), max: String(R.LIMITS.idleLimit[1]), value: String(r.idleLimit) }),
      h('div', { class: 'checks', style: 'margin-top:10px' },
        h('label', null, h('input', { type: 'checkbox', id: 'r-speak', checked: r.speak }), I.t('Master Tolm may speak aloud')),
        h('label', null, h('input', { type: 'checkbox', id: 'r-flash', checked: r.flash }), I.t('Flash the screen')),
        h('label', null, h('input', { type: 'checkbox', id: 'r-whack', checked: r.whack }), I.t('Whack mode (the tavik leaps across the screen; your clicks still work)')),
        h('label', null, h('input', { type: 'checkbox', id: 'r-chime', checked: r.chime }), I.t('Chime when a block ends'))),
      h('h3', null, I.t('Breaks')),
      numberRule('r-short', I.t('Short break (minutes)'), 'shortBreak', r),
      numberRule('r-long', I.t('Long break (minutes)'), 'longBreak', r),
      numberRule('r-every', I.t('A long break after every … blocks'), 'longEvery', r),
      h('div', { class: 'checks', style: 'margin-top:10px' },
        h('label', null, h('input', { type: 'checkbox', id: 'r-breakscreen', checked: r.breakScreen }),
          I.t('Breaks on the whole screen, starting as soon as a block ends')),
        h('label', null, h('input', { type: 'checkbox', id: 'r-notify', checked: r.notify }),
          I.t('Desktop notifications when a block or a break ends')),
        // Still reachable where it does nothing, so that a screen reader finds it and why.
        h('label', null, h('input', { type: 'checkbox', id: 'r-dnd', checked: r.dnd && coach.dndAvailable,
          'aria-disabled': coach.dndAvailable ? null : 'true', 'aria-describedby': 'r-dnd-hint',
          onclick: coach.dndAvailable ? null : function (e) { e.preventDefault(); } }), I.t('Do Not Disturb during blocks: other applications’ notifications wait')),
        h('p', { class: 'hint', id: 'r-dnd-hint' }, coach.dndAvailable ? I.t('Your own setting comes back when the block ends.')
          : I.t('Not available on this desktop: Ostrel can silence notifications on GNOME, KDE Plasma, dunst and mako.'))),
      h('div', { class: 'foot' },
        h('div', { class: 'row' },
          btn(I.t('Save rules'), function () { save(read()); }, 'primary', { id: 'rules-save' }),
          btn(I.t('Restore defaults'), function () {
            ask(I.t('Replace all your rules and lists with the defaults?'), [
              [I.t('Restore defaults'), function () { coach.resetRules(); render(true); restored(); }, 'primary'],
              [I.t('Cancel'), function () {}, 'quiet']]);
          }, 'quiet', { id: 'rules-reset' }),
          coach.view.rulesBefore ? btn(I.t('Undo restore'), function () { coach.undoResetRules(); render(true); }, 'quiet', { id: 'rules-undo' }) : null,
          status))];
    function restored() { var s = $('rules-status'); if (s) s.textContent = I.t('Defaults restored.'); }
  }
};
