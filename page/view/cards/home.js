// The tavik's home: the belt, today's blocks and every way in.
import * as U from '../../coach/util.js';
import * as I from '../../coach/i18n.js';
import { PRACTICE_MINS } from '../../coach/limits.js';
import { header } from './common.js';
import { sweepKey } from './sweep.js';
import { btn, h } from '../dom.js';
import { coach } from '../state.js';

export const home = {
  focus: 'control',
  key: sweepKey,
  build: function () {
    var st = coach.pathStats();
    return [header(I.t('Home')),
      h('p', { class: 'muted' }, [I.t('{belt} belt', { belt: st.belt.belt.name }), I.t('{time} focused', { time: U.hours(st.total) }),
        I.tn(st.today.blocks, '{n} block today', '{n} blocks today')].join(' · ')),
      h('div', { class: 'grid' },
        btn('▶ ' + I.t('Start a session'), function () { coach.startSession(); }, 'primary wide'),
        btn(I.t('Practice a block'), function () { coach.practice(); }),
        btn(I.t('Preview the dojo'), function () { coach.previewDojo(); }),
        btn(I.t('House rules'), function () { coach.openCard('rules'); }),
        btn(I.t('Your path'), function () { coach.openCard('path'); }),
        btn(I.t('Tidy my files'), function () { coach.openTidy(); }),
        coach.view.sweep ? btn((coach.view.sweepUnread ? '● ' : '') + I.t('Inbox sweep'), function () { coach.openCard('sweep'); }) : null),
      h('p', { class: 'hint' }, I.t('Practice runs a {n}-minute block that is not logged.', { n: PRACTICE_MINS }))];
  }
};
