// The page's clickable areas, reported to the host, which lets every other
// click through the transparent panel.
import { fillsViewport } from './render.js';
import { coach, doc, els, post, root, ui } from './state.js';

function seen(el) { return el.classList.contains('unseen') ? null : el; }
function rectOf(el) {
  if (!el || el.hidden || !el.isConnected) return null;
  var r = el.getBoundingClientRect();
  if (r.width <= 0 || r.height <= 0) return null;
  var x = Math.floor(r.left), y = Math.floor(r.top);
  return [x, y, Math.ceil(r.right) - x, Math.ceil(r.bottom) - y];
}
function hits() {
  var v = coach.view;
  if (fillsViewport(v.mode)) return [[0, 0, root.innerWidth, root.innerHeight]];
  if (v.mode === 'whack') return leapAreas();
  if (v.hidden) return [];
  return [els.frog, els.corner, els.badge, seen(els.bubble), els.card].map(rectOf).filter(Boolean);
}
// A host that cannot blend the panel shows only the reported areas, and
// during the leap it lets every click through them anyway. It shapes the
// window a moment after the page draws, so the tavik's area reaches as far
// ahead as it moved since the last report, by half its size at most: a page
// that falls behind on a busy machine would cut a swath out of the screen.
function leapAreas() {
  var out = [];
  var leaper = els.whack.querySelector('.leaper'), pow = els.whack.querySelector('.pow');
  var r = leaper && !leaper.style.visibility ? rectOf(leaper) : null;
  if (r) {
    var was = ui.leapWas || r;
    var dx = Math.max(-r[2] / 2, Math.min(r[2] / 2, r[0] - was[0]));
    var dy = Math.max(-r[3] / 2, Math.min(r[3] / 2, r[1] - was[1]));
    var x = Math.min(r[0], r[0] + dx), y = Math.min(r[1], r[1] + dy);
    out.push([x, y, r[2] + Math.abs(dx), r[3] + Math.abs(dy)]);
  }
  ui.leapWas = r;
  var p = pow && Number(root.getComputedStyle(pow).opacity) > 0 ? rectOf(pow) : null;
  // The outline and the shadow reach past the text's box.
  if (p) out.push([p[0] - 6, p[1] - 6, p[2] + 12, p[3] + 12]);
  return out;
}
export function followLeap(run) {
  if (run !== ui.whackRun || coach.view.mode !== 'whack') { ui.leapWas = null; return; }
  reportHits();
  setTimeout(function () { followLeap(run); }, 16);
}
export function reportHits() {
  ui.hitsQueued = false;
  var r = hits(), text = JSON.stringify(r);
  if (text === ui.lastHits) return;
  ui.lastHits = text;
  post({ t: 'hits', rects: r });
}
export function scheduleHits() {
  if (ui.hitsQueued) return;
  ui.hitsQueued = true;
  // A timer, not an animation frame: frames stop while the panel is not
  // drawn, and the host needs the areas anyway.
  setTimeout(reportHits, 0);
}
// Entrance animations move things after layout: measure again once they end.
['animationend', 'transitionend'].forEach(function (ev) { doc.addEventListener(ev, scheduleHits, true); });
root.addEventListener('resize', function () { scheduleHits(); });
if (root.ResizeObserver) {
  var ro = new root.ResizeObserver(scheduleHits);
  [els.card, els.bubble, els.badge, els.dock].forEach(function (el) { ro.observe(el); });
}
