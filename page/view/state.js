// What the view holds: the coach it draws, the page's fixed elements and,
// in `ui`, everything the view itself remembers between draws. The view reads
// the coach's state freely but changes it only through the coach's methods,
// so every change is saved and redrawn the same way.
import * as P from '../coach/path.js';
import * as I from '../coach/i18n.js';

export var root = globalThis;
export var doc = root.document;
// Before any card is built: every text the view shows goes through the catalog.
I.setup(root.TAVIK_CATALOG, root.TAVIK_LOCALE);
if (I.lang()) doc.documentElement.lang = I.lang();

// The coach this page draws, set once at the start (main.js).
export var coach = null;
export function attach(c) { coach = c; }

export var ui = {
  audio: null,  // the chime's audio context, made at the first chime
  shown: { card: null, key: null, mode: null },  // what the page shows now
  said: null,  // the bubble's words, in its one live region
  wrote: false,  // whether this second's update changed anything
  wake: null,  // the timer for the next moment the clock alone changes the page
  whackRun: 0,  // counts the leaps, so a stale leap's timers stand down
  lastHits: null, hitsQueued: false,  // the areas last reported, and one report queued
  leapWas: null,  // where the leaping tavik was at the last report
  pointedAt: -Infinity  // when the pointer last went down, to tell a click from a key
};

export function post(msg) {
  try {
    var h = root.webkit && root.webkit.messageHandlers && root.webkit.messageHandlers.tavik;
    if (h) h.postMessage(JSON.stringify(msg));
  } catch (e) { /* no host: a plain browser preview */ }
}

export var reduced = root.matchMedia ? root.matchMedia('(prefers-reduced-motion: reduce)') : { matches: false };

export var $ = function (id) { return doc.getElementById(id); };
export var els = { stage: $('stage'), dojo: $('dojo'), whack: $('whack'), card: $('card'), dock: $('dock'),
  frog: $('frog'), bubble: $('bubble'), badge: $('badge'), corner: $('corner'), tip: $('tip') };
els.stage.setAttribute('aria-label', I.t('Ostrel focus coach'));
els.corner.setAttribute('aria-label', I.t('Move your tavik to the other corner'));

export function beltColor() { return P.beltFor(coach.pathStats().total).belt.color; }
