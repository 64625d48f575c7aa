// The running block: time left, pause, +5 min, task done.
import * as U from '../../coach/util.js';
import * as I from '../../coach/i18n.js';
import { EXTEND_MS, MAX_BLOCK_MS } from '../../coach/limits.js';
import { header } from './common.js';
import { home } from './home.js';
import { btn, h, userText } from '../dom.js';
import { coach } from '../state.js';

export const block = {
  focus: 'control',
  key: function () {
    var b = coach.blockInfo();
    return [b && [b.phase, b.paused, b.held, b.task, b.project, b.planned].join('|')];
  },
  build: function () {
    var b = coach.blockInfo();
    if (!b) return home.build();
    return [header(b.held ? I.t('Block paused') : b.practice ? I.t('Practice block') : I.t('In a block')),
      h('p', { class: 'muted' }, h('span', { dir: 'auto' }, b.task || I.t('Your task')), b.project ? [' · ', userText(b.project)] : null),
      h('div', { class: 'big', 'data-live': 'left', 'aria-label': I.t('Time left') }, U.countdown(b.remaining)),
      h('div', { class: 'bar', role: 'progressbar', 'aria-label': I.t('Block progress'), 'aria-valuemin': '0', 'aria-valuemax': '100' },
        h('i', { 'data-live': 'progress' })),
      h('p', { class: 'small', 'data-live': 'state' }),
      h('div', { class: 'row' },
        b.held ? btn('▶ ' + I.t('Resume'), function () { coach.resumeBlock(); }, 'primary', { id: 'resume' })
          : btn('⏸ ' + I.t('Pause'), function () { coach.pauseBlock(); }, '', { id: 'pause' }),
        btn(I.t('+5 min'), function () { coach.extendBlock(); }, '', { id: 'extend', disabled: b.planned + EXTEND_MS > MAX_BLOCK_MS }),
        btn('✓ ' + I.t('Task done'), function () { coach.taskDone(); }, b.held ? '' : 'primary')),
      h('div', { class: 'row tight' },
        btn('☕ ' + I.t('Tea break (ends the block)'), function () { coach.teaBreak(); }, 'quiet small'),
        btn(I.t('End session'), function () { coach.endSession(); }, 'quiet small'))];
  }
};
