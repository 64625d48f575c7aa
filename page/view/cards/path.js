// The belts and the stats behind them.
import * as U from '../../coach/util.js';
import * as P from '../../coach/path.js';
import * as I from '../../coach/i18n.js';
import { frog } from '../../coach/frog.js';
import { header } from './common.js';
import { h, svg, userText } from '../dom.js';
import { coach } from '../state.js';

export const path = {
  focus: 'title',
  key: function () { return [coach.state.blocks.length, U.dayKey(coach.now())]; },
  build: function () {
    var st = coach.pathStats(), b = st.belt;
    var maxDay = Math.max.apply(null, st.week.map(function (d) { return d.blocks; }).concat([1]));
    var maxProj = st.projects.length ? st.projects[0].ms : 1;
    return [header(I.t('Your path')),
      h('div', { class: 'belt-now' }, svg(frog(b.belt.color)),
        h('div', { style: 'flex:1' }, h('b', null, I.t('{belt} belt', { belt: I.t(b.belt.name) })),
          h('div', { class: 'small muted' }, I.t('{time} focused', { time: U.hours(st.total) }) + ' · ' +
            (b.next ? I.t('{time} to {belt}', { time: U.hours(b.toNext), belt: I.t(b.next.name) }) : I.t('the top of the path'))),
          h('div', { class: 'bar', style: 'margin-top:6px', role: 'progressbar', 'aria-label': I.t('Progress to the next belt'),
            'aria-valuenow': String(Math.round(b.progress * 100)), 'aria-valuemin': '0', 'aria-valuemax': '100' },
            h('i', { style: 'width:' + Math.round(b.progress * 100) + '%' })))),
      h('h3', null, I.t('Belts')),
      h('ul', { class: 'belts' }, P.BELTS.map(function (x, i) {
        return h('li', { class: (i <= b.index ? 'got ' : '') + (i === b.index ? 'now' : '') },
          h('span', { class: 'sw', style: 'background:' + x.color }), I.t(x.name), h('br'), h('span', { class: 'muted' }, I.t('{h} h', { h: x.hours })));
      })),
      h('h3', null, I.t('Numbers')),
      h('div', { class: 'stats' },
        h('div', { class: 'stat' }, h('b', null, st.today.blocks), h('span', null, I.tn(st.today.blocks, 'block today', 'blocks today'))),
        h('div', { class: 'stat' }, h('b', null, st.streak.current), h('span', null, I.t('day streak'))),
        h('div', { class: 'stat' }, h('b', null, st.streak.best), h('span', null, I.t('best streak')))),
      h('h3', null, I.t('Blocks per day')),
      h('div', { class: 'week', role: 'img', 'aria-label': st.week.map(function (d) { return d.label + ': ' + d.blocks; }).join(', ') },
        st.week.map(function (d) {
          return h('div', null, h('b', null, d.blocks || ''), h('i', { style: 'height:' + Math.round(60 * d.blocks / maxDay) + 'px' }), d.label);
        })),
      h('h3', null, I.t('Time per project')),
      st.projects.length ? h('ul', { class: 'plist' }, st.projects.slice(0, 8).map(function (p) {
        return h('li', null, h('span', { dir: 'auto' }, p.name), h('span', { class: 'muted' }, U.minutes(p.ms)),
          h('span', { class: 'bar' }, h('i', { style: 'width:' + Math.max(2, Math.round(100 * p.ms / maxProj)) + '%' })));
      })) : h('p', { class: 'muted small' }, I.t('Finish a block to start your path.')),
      h('h3', null, I.t('Last blocks')),
      st.recent.length ? h('ul', { class: 'recent' }, st.recent.map(function (r) {
        return h('li', null, h('b', { dir: 'auto' }, r.task), h('br'),
          h('span', { class: 'muted small' }, I.date(r.s) + ' ' + U.clock(r.s) + ' · ' + U.minutes(r.focused),
            r.project ? [' · ', userText(r.project)] : null, r.completed ? '' : ' · ' + I.t('ended early')));
      })) : h('p', { class: 'muted small' }, I.t('No blocks yet.'))];
  }
};
