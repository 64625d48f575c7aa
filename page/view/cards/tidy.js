// Tidy my files: the plan, the run, the undo.
import * as T from '../../coach/tidy.js';
import * as I from '../../coach/i18n.js';
import { chooseFolder, header } from './common.js';
import { sweepBlock } from './sweep.js';
import { btn, h, userText } from '../dom.js';
import { $, coach } from '../state.js';

function groupList(groups) {
  return groups.map(function (g) {
    return h('details', { class: 'group' }, h('summary', null, g.to + ' (' + g.count + ')'),
      h('ul', null, g.items.map(function (m) {
        return h('li', null, userText(m.name), h('span', { class: 'muted' }, ' ' + I.t('from {where}', { where: m.from }) + (m.note ? ' · ' + m.note : '')));
      }), g.more ? h('li', { class: 'muted' }, I.t('and {n} more', { n: g.more })) : null));
  });
}

function leftList(left) {
  if (!left.length) return null;
  return [h('h3', null, I.t('Left alone')), h('ul', { class: 'left' }, left.map(function (l) {
    return h('li', null, l.label + ': ' + l.count, l.why ? h('span', { class: 'why' }, l.why) : null);
  }))];
}

export const tidy = {
  focus: 'control',
  key: function () {
    var v = coach.view, t = v.tidy;
    return [t.phase, JSON.stringify(t.scopes), t.result && JSON.stringify(t.result).length, !!v.sweep];
  },
  build: function () {
    var t = coach.view.tidy, r = t.result;
    var scopes = t.scopes || coach.tidyScopes();
    var busy = t.phase === 'planning' || t.phase === 'running' || t.phase === 'undoing';
    var scopeBox = h('fieldset', { class: 'checks', style: 'border:0;padding:0;margin:0' },
      h('legend', { class: 'small muted' }, I.t('Look in')),
      T.SCOPES.map(function (s) {
        return h('label', null, h('input', { type: 'checkbox', id: 'scope-' + s.key, checked: scopes.indexOf(s.key) >= 0, disabled: busy,
          onchange: function () {
            coach.setScopes(T.SCOPES.filter(function (x) { return $('scope-' + x.key).checked; }).map(function (x) { return x.key; }));
            coach.planTidy();
          } }), I.t(s.label), s.hint ? h('span', { class: 'muted small' }, ' (' + I.t(s.hint) + ')') : null);
      }));
    var body = [];
    if (t.phase === 'planning') body.push(h('p', { role: 'status' }, I.t('Looking at your files… nothing changes yet.')));
    if (t.phase === 'running') body.push(h('p', { role: 'status' }, I.t('Moving files…')));
    if (t.phase === 'undoing') body.push(h('p', { role: 'status' }, I.t('Putting files back…')));
    if (t.phase === 'error' || r && r.kind === 'error') body.push(h('p', { class: 'error' }, I.t('Ostrel could not answer that request. Try again in a moment.')));
    if (t.phase === 'plan' && r) {
      body.push(h('p', null, h('b', null, r.headline)), h('p', { class: 'note small' }, r.reassure),
        h('div', { class: 'row' }, btn(I.t('Tidy now'), function () { coach.runTidy(); }, 'primary', { disabled: !r.total, id: 'tidy-run' }),
          btn(I.t('Look again'), function () { coach.planTidy(); }, 'quiet')),
        r.groups.length ? h('h3', null, I.t('Where things would go')) : null, groupList(r.groups), leftList(r.left));
    }
    var ran = t.phase === 'ran' ? r : null;
    if (ran) {
      body.push(h('p', null, h('b', null, ran.headline)));
      if (ran.noWorkspace) body.push(h('p', { class: 'note warn small' }, I.t('No workspace folder is chosen, so no report or undo record was written. Choose one from the tray menu ({item}) before the next tidy.', { item: chooseFolder() })));
      body.push(h('div', { class: 'row' },
        ran.report ? btn(I.t('Open the report'), function () { coach.openReport(ran.report); }, 'primary') : null,
        ran.report ? btn(I.t('Undo this tidy'), function () { coach.undoTidy(); }) : null,
        btn(I.t('Look again'), function () { coach.planTidy(); }, 'quiet')));
      if (ran.failed.length) body.push(h('h3', null, I.t('Couldn’t move ({n})', { n: ran.failed.length })),
        h('ul', null, ran.failed.map(function (f) { return h('li', null, userText(f.name), ': ' + f.error); })));
      body.push(ran.groups.length ? h('h3', null, I.t('Where things went')) : null, groupList(ran.groups), leftList(ran.left));
    }
    if (t.phase === 'undone' && r) {
      body.push(h('p', null, h('b', null, r.headline)),
        h('div', { class: 'row' }, btn(I.t('Look again'), function () { coach.planTidy(); }, 'quiet')));
    }
    return [header(I.t('Tidy my files')),
      h('p', { class: 'small muted' }, I.t('Loose files move into 📄 Docs, 📸 Images, 🎬 Video and 🗂 To Review. Nothing is ever deleted, and every tidy can be undone.')),
      scopeBox, body,
      coach.view.sweep ? [h('h3', null, I.t('Inbox report')), sweepBlock(coach.view.sweep)] : null];
  }
};
