// The coach's fixed lengths and limits.
import * as U from './util.js';

export var MIN = U.MIN;
export var PRACTICE_MINS = 2;
// Postponing a break and "+5 min" after a block are both five more minutes of work.
export var POSTPONE_MS = 5 * MIN;
export var PREVIEW_MS = 6000;
export var WHACK_MAX_MS = 8000;
export var BREATH_MS = 4000;  // the dojo's "Breathe in" and "Breathe out" take turns
export var BUBBLE_MS = 9000;
export var EXTEND_MS = 5 * MIN;
export var MAX_BLOCK_MS = 240 * MIN;
export var LOAD_SLACK_MS = 5000;
export var TASK_MAX = 140;
// Titles quoted back in the bubble; the card shows them whole.
export var QUOTE_MAX = 60;
