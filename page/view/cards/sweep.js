// The inbox sweep the host found in the workspace.
import * as I from '../../coach/i18n.js';
import { closeCard, header } from './common.js';
import { btn, h, linkify } from '../dom.js';
import { coach } from '../state.js';

export function sweepKey() {
  var v = coach.view;
  return [v.sweep && JSON.stringify(v.sweep), v.sweepUnread, coach.state.blocks.length];
}

export function sweepBlock(sw) {
  var d = sw.data;
  return [h('p', null, h('b', { dir: 'auto' }, d.title), d.when ? h('span', { class: 'muted' }, ' · ' + d.when) : null),
    d.summary ? h('p', { dir: 'auto' }, linkify(d.summary)) : null,
    d.items.length ? h('ul', null, d.items.map(function (t) { return h('li', { dir: 'auto' }, linkify(t)); }),
      d.more ? h('li', { class: 'muted' }, I.t('and {n} more', { n: d.more })) : null) : null,
    d.count && d.count !== d.items.length ? h('p', { class: 'muted small' }, I.tn(d.count, '{n} item in this sweep.', '{n} items in this sweep.')) : null,
    d.report ? btn(I.t('Open the sweep report'), function () { coach.openReport(d.report); }, 'quiet') : null];
}

export const sweep = {
  focus: 'title',
  key: sweepKey,
  build: function () {
    var sw = coach.view.sweep;
    if (!sw) return [header(I.t('Inbox sweep')), h('p', { class: 'muted' }, I.t('No inbox sweep yet.'))];
    return [header(sw.isNew ? I.t('New inbox sweep') : I.t('Inbox sweep')), sweepBlock(sw),
      h('div', { class: 'row' }, btn(I.t('Tidy my files'), function () { coach.openTidy(); }), btn(I.t('Close'), function () { closeCard(); }, 'quiet'))];
  }
};
