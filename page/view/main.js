// The page's start: the host's glue (how a message reaches it, the chime,
// the clocks), the coach made from the boot globals, and the view attached to it.

// The cards first: the view's modules call each other, and every card must
// be made before the list of cards is.
import './cards/index.js';
import * as U from '../coach/util.js';
import { Coach } from '../coach/coach.js';
import { liveSuggestion } from './cards/rules.js';
import { reportHits } from './hits.js';
import { live, render } from './render.js';
import './input.js';
import { attach, coach, els, post, root, ui } from './state.js';

// A short two-note chime made on the spot: nothing to fetch, and the panel
// may play sound without a gesture. A page that cannot make sound stays
// quiet; the flash and the spoken line still mark the end.
function chime() {
  try {
    var Ctx = root.AudioContext || root.webkitAudioContext;
    if (!Ctx) return;
    ui.audio = ui.audio || new Ctx();
    if (ui.audio.state === 'suspended' && ui.audio.resume) ui.audio.resume();
    var t0 = ui.audio.currentTime + 0.02;
    [[880, 0], [1318.5, 0.18]].forEach(function (note) {
      var osc = ui.audio.createOscillator(), gain = ui.audio.createGain();
      osc.type = 'sine';
      osc.frequency.value = note[0];
      var at = t0 + note[1];
      gain.gain.setValueAtTime(0.0001, at);
      gain.gain.exponentialRampToValueAtTime(0.25, at + 0.02);
      gain.gain.exponentialRampToValueAtTime(0.0001, at + 0.9);
      osc.connect(gain);
      gain.connect(ui.audio.destination);
      osc.start(at);
      osc.stop(at + 1);
    });
  } catch (e) { /* no audio device: the other cues carry the end */ }
}

// The host's monotonic clock at load, counted on by the page's own, which
// starts with the load. Without it each load is a clock of its own.
var hostClock = root.TAVIK_CLOCK && typeof root.TAVIK_CLOCK.mono === 'number' ? root.TAVIK_CLOCK : { mono: 0, boot: '' };
function make(boot) {
  return new Coach({ post: post, chime: chime, now: function () { return Date.now(); },
    mono: function () { return hostClock.mono + root.performance.now(); }, bootId: U.str(hostClock.boot),
    boot: boot, hq: root.TAVIK_HQ, time: root.TAVIK_TIME, dnd: root.TAVIK_DO_NOT_DISTURB });
}
// A saved state this version cannot read must not leave the user without a
// coach: start fresh (the next save replaces it).
try { attach(make(root.TAVIK_BOOT)); } catch (e) { attach(make(null)); }
root.TAVIK = coach.bridge();
root.OstrelCoach = coach;

function flush() { coach.saveNow(); }
root.addEventListener('pagehide', flush);
root.addEventListener('beforeunload', flush);

coach.on('render', render);
coach.on('tick', live);
// The rules card offers what is in front; nothing else follows the sample.
coach.on('sample', function () {
  var el = els.stage.querySelector('[data-live="suggest"]');
  if (el) liveSuggestion(el);
});
render();
reportHits();
coach.start();
// What the desktop lacks for the coach to see and act, said once, after the greeting.
if (typeof root.TAVIK_NOTICE === 'string' && root.TAVIK_NOTICE) {
  coach.bubble(root.TAVIK_NOTICE, { ms: 30000 });
  render();
}
