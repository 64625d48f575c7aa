// The first card a new user sees.
import * as H from '../../coach/hq.js';
import * as I from '../../coach/i18n.js';
import { header, workspaceHint } from './common.js';
import { btn, h, words } from '../dom.js';
import { coach } from '../state.js';

export const welcome = {
  focus: 'control',
  key: function () { return [H.isEmpty(coach.digest)]; },
  build: function () {
    return [header(I.t('Meet your tavik')),
      h('p', null, I.t('Your tavik is the frog in this corner; click it to open its card. Master Tolm is your coach: what he says appears in the bubble beside the frog, and aloud where your system can speak.')),
      h('ul', null,
        h('li', null, I.t('Start a session and pick one task. The dojo takes the screen for one breath, then you work.')),
        h('li', null, I.t('Break a house rule during a block and Master Tolm nudges you: gently first, louder if you stay.')),
        h('li', null, I.t('When a block ends you hear a chime and the screen flashes once.')),
        h('li', null, words(I.t('{keys} opens your tavik’s card from anywhere; the tray menu has the rest.'),
          { keys: [h('kbd', null, 'Ctrl'), '+', h('kbd', null, 'Alt'), '+', h('kbd', null, 'B')] }))),
      H.isEmpty(coach.digest) ? workspaceHint() : null,
      h('div', { class: 'row' },
        btn(I.t('Start a session'), function () { coach.dismissWelcome(); coach.startSession(); }, 'primary'),
        btn(I.t('Read the house rules'), function () { coach.dismissWelcome('rules'); }),
        btn(I.t('Not now'), function () { coach.dismissWelcome(); }, 'quiet'))];
  }
};
