// What Master Tolm says. Kept apart from the logic so the voice can be
// reworked without touching the state machine.
import * as I from './i18n.js';

var L = {
  greet: [
    'Master Tolm bows. Pick one task, and we begin.',
    'The pond is still. What will you work on?'
  ],
  begin: [
    'Begin. One task, nothing else.',
    'The block has started. The rest of the world can wait.',
    'Strike! Now the quiet work.'
  ],
  resume: ['Welcome back: your block continues, {left} to go.'],
  paused: ['You stepped away, so the block clock is paused.'],
  back: ['Welcome back. The clock runs again.'],
  held: ['Paused. The block waits for you; press Resume when you are back.'],
  extended: ['Five more minutes: {left} to go.'],
  folder: ['Found {found} in {folder}.'],
  shown: ['Your tavik is back in its corner, so this card takes clicks.'],
  stateUnread: ['Your saved progress could not be read ({why}), so we start afresh. The old file is kept beside it as {kept}.'],
  stateStuck: ['Your saved progress could not be read ({why}), and nothing can be saved until it is moved: {path}'],
  stateUnsaved: ['Your progress cannot be saved ({why}). Until it can, closing Ostrel loses what changed.'],
  // Why, by the host's word for it.
  tooBig: ['it is larger than 16 MB'],
  notAFile: ['something that is not a file stands in its place'],
  notAnObject: ['it holds no saved state'],
  cannotRead: ['it cannot be read'],
  cannotWrite: ['the disk is full or read-only'],
  nudge1: [
    '{what} can wait. Back to “{task}”.',
    'Is {what} part of “{task}”? Master Tolm thinks not.'
  ],
  nudge2: [
    'Master Tolm says: leave {what}, return to {task}.',
    'Still {what}. Your task is {task}.'
  ],
  nudge3: [
    'Eyes back on “{task}”. {what} is not on today’s path.'
  ],
  nudge4: [
    'Whack! {what} is off your path. Back to “{task}”.'
  ],
  done: [
    'Block complete: {mins} of real focus. Well struck.',
    'That was {mins} on “{task}”. Master Tolm is pleased.',
    '{mins} done. The pond remembers.'
  ],
  belt: ['You have earned the {belt} belt. Bow, and keep going.'],
  practiceDone: ['Practice done. That is how a block feels. Ready for a real one?'],
  taskDone: ['“{task}” is done. Rest a moment, then choose the next.'],
  noTask: ['No task is picked yet. Press Ctrl+Alt+B to choose one.'],
  teaStart: ['Tea break: {mins}. Stand up, look far away.'],
  longStart: ['A long break: {mins}. Leave the desk; the work will keep.'],
  more: ['Five more minutes on it, then the break.'],
  teaOver: ['Tea is finished. Shall we strike again?'],
  ended: ['Session over: {count} and {mins} of focus. Good work.'],
  endedEmpty: ['Session ended. Tomorrow the pond is still here.'],
  noSession: ['No session is running. Click your tavik to start one.'],
  midBlock: ['You are mid-block. Finish it first, or end it from its card.'],
  sweep: ['A new inbox sweep arrived: {title}.'],
  copied: ['Copied. Paste it wherever you keep score.']
};

function say(key, vars, seed) {
  var list = L[key] || [''];
  // Every line is a catalog text of its own, so a translation can pick its words freely.
  var text = I.t(list[Math.abs(Math.floor(seed || 0)) % list.length]);
  vars = vars || {};
  return text.replace(/\{(\w+)\}/g, function (m, k) { return vars[k] === undefined ? '' : String(vars[k]); });
}

export { L as LINES, say };
