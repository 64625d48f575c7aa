// The session's end: blocks, focused time and breaks.
import * as U from '../../coach/util.js';
import * as I from '../../coach/i18n.js';
import { closeCard, header } from './common.js';
import { btn, h } from '../dom.js';
import { coach } from '../state.js';

export const summary = {
  focus: 'title',
  key: function () { var sm = coach.view.summary; return [sm && sm.until]; },
  build: function () {
    var sm = coach.view.summary || { count: 0, ms: 0, since: coach.now(), until: coach.now(), breaks: 0, breakMs: 0 };
    return [header(I.t('Session complete')),
      h('div', { class: 'stats' },
        h('div', { class: 'stat' }, h('b', null, sm.count), h('span', null, I.tn(sm.count, 'block', 'blocks'))),
        h('div', { class: 'stat' }, h('b', null, U.minutes(sm.ms)), h('span', null, I.t('focused'))),
        h('div', { class: 'stat' }, h('b', null, U.clock(sm.since)), h('span', null, I.t('to {time}', { time: U.clock(sm.until) })))),
      sm.breaks ? h('p', { class: 'muted small' }, I.tn(sm.breaks, '{n} break, {mins} in all: not counted as focus.',
        '{n} breaks, {mins} in all: not counted as focus.', { mins: U.minutes(sm.breakMs) })) : null,
      h('div', { class: 'row' },
        btn(I.t('Copy summary'), function () { coach.copySummary(); }, 'primary'),
        btn(I.t('Your path'), function () { coach.openCard('path'); }),
        btn(I.t('Close'), function () { closeCard(); }, 'quiet'))];
  }
};
