// A block just ended: what was focused and logged, and what comes next.
import * as U from '../../coach/util.js';
import * as I from '../../coach/i18n.js';
import { frog } from '../../coach/frog.js';
import { breakLabel } from './break.js';
import { header } from './common.js';
import { btn, h, svg, userText, words } from '../dom.js';
import { coach } from '../state.js';

export const done = {
  focus: 'title',
  key: function () {
    var v = coach.view, s = coach.state.session;
    return [v.lastBlock && v.lastBlock.s, v.taskDone && v.taskDone.id, v.beltUp && v.beltUp.name, v.sweepUnread,
      !!s, !!(s && s.task)];
  },
  build: function () {
    var v = coach.view, b = v.lastBlock, s = coach.state.session;
    var title = v.taskDone ? I.t('Task done') : b && b.practice ? I.t('Practice done') : b && b.completed ? I.t('Block complete') : I.t('Block ended');
    var kids = [header(title)];
    if (v.taskDone) {
      kids.push(h('p', null, words(v.taskDone.hq ? I.t('“{task}” is marked done in your workspace’s task inbox.') : I.t('“{task}” is done.'),
        { task: userText(v.taskDone.title) })));
    }
    if (b) {
      var span = { mins: U.minutes(b.focused), from: U.clock(b.s), to: U.clock(b.e) };
      kids.push(h('p', null, b.task ? words(I.t('{mins} focused on “{task}”, {from}–{to}.', span), { task: userText(b.task) })
        : I.t('{mins} focused, {from}–{to}.', span)));
      if (b.practice) kids.push(h('p', { class: 'muted small' }, I.t('Practice blocks are not logged or counted.')));
      else if (b.p && v.lastLogged) kids.push(h('p', { class: 'muted small' }, words(I.t('Logged to {project} in your time log.'), { project: userText(coach.projectName(b.p)) })));
      else if (b.p) kids.push(h('p', { class: 'muted small' }, I.t('Less than a minute of work, so not in your time log.')));
      else kids.push(h('p', { class: 'muted small' }, I.t('No project, so it counts on your path but not in the time log.')));
    }
    if (v.beltUp) kids.push(h('div', { class: 'belt-now note' }, svg(frog(v.beltUp.color)),
      h('div', null, h('b', null, I.t('{belt} belt earned!', { belt: I.t(v.beltUp.name) })),
        h('div', { class: 'small' }, I.tn(v.beltUp.hours, 'For {n} hour of focused time.', 'For {n} hours of focused time.')))));
    kids.push(h('div', { class: 'row' },
      btn('☕ ' + breakLabel(), function () { coach.teaBreak(); }, 'primary', { id: 'take-break' }),
      s && s.task && b && !b.practice ? btn(I.t('+5 min'), function () { coach.moreTime(); }, '', { id: 'more', title: I.t('Five more minutes on this task, then the break') }) : null,
      btn(s ? I.t('Another block') : I.t('Start a session'), function () { if (s) coach.openCard('setup'); else coach.startSession(); })),
      h('div', { class: 'row tight' },
        s && s.task ? btn('✓ ' + I.t('Task done'), function () { coach.taskDone(); }, 'quiet small') : null,
        b ? btn(I.t('Copy summary'), function () { coach.copySummary(); }, 'quiet small') : null,
        s ? btn(I.t('End session'), function () { coach.endSession(); }, 'quiet small') : null));
    if (v.sweepUnread) kids.push(h('p', null, btn('● ' + I.t('New inbox sweep'), function () { coach.openCard('sweep'); }, 'quiet')));
    return kids;
  }
};
