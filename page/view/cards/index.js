// Every card the view can show. `build` makes its content; `key` lists what
// it shows, and the card is rebuilt only when that changes, so typing in a
// form is never interrupted by the once-a-second activity; `focus` says what
// takes the keyboard when it opens: its first control, or, for a card that
// is there to be read, its title.
import { welcome } from './welcome.js';
import { home } from './home.js';
import { setup } from './setup.js';
import { block } from './block.js';
import { done } from './done.js';
import { breakCard } from './break.js';
import { summary } from './summary.js';
import { rules } from './rules.js';
import { path } from './path.js';
import { tidy } from './tidy.js';
import { sweep } from './sweep.js';
import { coach } from '../state.js';

export var cards = { welcome, home, setup, block, done, 'break': breakCard, summary, rules, path, tidy, sweep };

export function cardKey(name) {
  return [name, coach.view.hidden].concat(cards[name].key()).join('§');
}
