// A break: its kind and length, the way back, and postponing it. The
// full-screen break screen uses the same words and buttons.
import * as U from '../../coach/util.js';
import * as I from '../../coach/i18n.js';
import { header } from './common.js';
import { btn, h } from '../dom.js';
import { coach } from '../state.js';

// The next break's length and kind, as its button says it.
export function breakLabel() {
  var kind = coach.nextBreak(), mins = U.minutes(coach.breakMs(kind));
  return kind === 'long' ? I.t('Long break: {mins}', { mins: mins }) : I.t('Tea break: {mins}', { mins: mins });
}

export function breakWords() {
  var k = coach.state.session && coach.state.session.brk;
  return k && k.kind === 'long'
    ? [I.t('Long break'), I.t('Four blocks done. Leave the desk: walk, eat, look out of a window.')]
    : [I.t('Tea break'), I.t('Stand up, drink something, look at something far away.')];
}

export function breakButtons(cls, skip) {
  var s = coach.state.session;
  return [btn(skip || I.t('Back to work'), function () { coach.skipBreak(); }, 'primary' + cls, { id: 'break-skip' }),
    s && s.task ? btn(I.t('Postpone 5 min'), function () { coach.postponeBreak(); }, cls, { id: 'break-postpone' }) : null];
}

export const breakCard = {
  focus: 'control',
  key: function () { var s = coach.state.session; return [s && s.brk && s.brk.s, !!(s && s.task)]; },
  build: function () {
    var w = breakWords();
    return [header(w[0]),
      h('p', null, w[1]),
      h('div', { class: 'big', 'data-live': 'break' }),
      h('div', { class: 'row' }, breakButtons(''),
        btn(I.t('End session'), function () { coach.endSession(); }, 'quiet'))];
  }
};
