// The screens that fill the viewport: the dojo, its preview, the break
// screen, and the whack leap across the screen.
import * as I from '../coach/i18n.js';
import { frog } from '../coach/frog.js';
import { breakButtons, breakWords } from './cards/break.js';
import { btn, h, svg, userText } from './dom.js';
import { followLeap, scheduleHits } from './hits.js';
import { beltColor, coach, els, reduced, root, ui } from './state.js';

export function renderDojo() {
  var v = coach.view, preview = v.mode === 'preview';
  var b = coach.blockInfo();
  var task = preview ? I.t('Your task, big and clear') : (b && b.task) || I.t('Your task');
  var meta = preview ? I.t('This is how a block begins. Closing in') + ' '
    : b ? [I.tn(b.mins, '{n} minute', '{n} minutes'), b.project ? [' · ', userText(b.project)] : null, b.practice ? ' · ' + I.t('practice') : ''] : '';
  return h('div', { class: 'dojo-in', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'dojo-task' },
    h('div', { class: 'dojo-kicker' }, preview ? I.t('Dojo preview') : I.t('The dojo')),
    h('div', { class: 'dojo-task', id: 'dojo-task', dir: 'auto' }, task),
    h('div', { class: 'dojo-meta' }, meta, preview ? h('span', { 'data-live': 'preview' }) : null),
    h('div', { class: 'breath', 'aria-hidden': 'true' }, h('span', { 'data-live': 'breath' }, I.t('Breathe in'))),
    h('div', { class: 'dojo-frog' }, svg(frog(beltColor()))),
    preview ? h('div', { class: 'dojo-row' }, btn(I.t('Close preview'), function () { coach.endPreview(); }, 'primary strike', { id: 'dojo-main' }))
      : h('div', { class: 'dojo-row' },
        btn(I.t('Strike to begin  ·  Space'), function () { coach.strike(); }, 'primary strike', { id: 'dojo-main' }),
        btn(I.t('Not now'), function () { coach.cancelDojo(); }, 'quiet')));
}

// The break screen: over every monitor, with the way back always in reach.
export function renderRest() {
  var w = breakWords(), b = breakButtons(' strike', I.t('Skip the break'));
  if (b[0]) b[0].id = 'dojo-main';
  return h('div', { class: 'dojo-in', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'rest-title' },
    h('div', { class: 'dojo-kicker' }, I.t('Break')),
    h('div', { class: 'dojo-task', id: 'rest-title' }, w[0]),
    h('div', { class: 'dojo-meta' }, w[1]),
    h('div', { class: 'breath' }, h('span', { 'data-live': 'break', role: 'timer', 'aria-label': I.t('Time left') })),
    h('div', { class: 'dojo-frog' }, svg(frog(beltColor()))),
    h('div', { class: 'dojo-row' }, b));
}

export function runWhack() {
  var run = ++ui.whackRun;
  var layer = els.whack;
  ui.leapWas = null;
  layer.innerHTML = '';
  var leaper = h('div', { class: 'leaper', style: 'visibility:hidden' }); leaper.innerHTML = frog(beltColor());
  var pow = h('div', { class: 'pow' }, I.t('WHACK!'));
  layer.appendChild(leaper); layer.appendChild(pow);
  // The host grows the panel to the whole screen; wait for that before
  // measuring where to leap.
  var started = false;
  function go() {
    if (started || run !== ui.whackRun) return;
    started = true;
    leaper.style.visibility = '';
    var W = root.innerWidth, Hh = root.innerHeight, fw = 160, fh = 150;
    var left = coach.state.corner === 'bl';
    var x0 = left ? 10 : W - fw - 10, y0 = Hh - fh - 10;
    var xc = W / 2 - fw / 2, yc = Hh / 2 - fh / 2;
    var x1 = left ? W - fw - 10 : 10;
    // Above the frog at its largest, never over its eyes.
    pow.style.left = W / 2 + 'px'; pow.style.top = Math.max(40, yc - 80) + 'px';
    var finish = function () { if (run === ui.whackRun) coach.whackDone(); };
    if (reduced.matches || !leaper.animate) {
      leaper.style.transform = 'translate(' + xc + 'px,' + yc + 'px)';
      pow.style.opacity = '1';
      scheduleHits();
      setTimeout(finish, 1800);
      return;
    }
    var a = leaper.animate([
      { transform: 'translate(' + x0 + 'px,' + y0 + 'px) scale(1)' },
      { transform: 'translate(' + (x0 + xc) / 2 + 'px,' + (yc - Hh * 0.25) + 'px) scale(1.3) rotate(-10deg)', offset: 0.18 },
      { transform: 'translate(' + xc + 'px,' + yc + 'px) scale(1.6)', offset: 0.32 },
      { transform: 'translate(' + xc + 'px,' + (yc + 20) + 'px) scale(1.8, 1.3)', offset: 0.4 },
      { transform: 'translate(' + xc + 'px,' + yc + 'px) scale(1.5)', offset: 0.55 },
      { transform: 'translate(' + (xc + x1) / 2 + 'px,' + (yc - Hh * 0.2) + 'px) scale(1.2) rotate(10deg)', offset: 0.75 },
      { transform: 'translate(' + x1 + 'px,' + y0 + 'px) scale(1)' }
    ], { duration: 2600, easing: 'ease-in-out', fill: 'forwards' });
    pow.animate([{ opacity: 0, transform: 'translate(-50%,-50%) scale(.4) rotate(-8deg)' },
      { opacity: 1, transform: 'translate(-50%,-50%) scale(1.2) rotate(-8deg)', offset: 0.5 },
      { opacity: 0, transform: 'translate(-50%,-50%) scale(1.4) rotate(-8deg)' }],
      { duration: 1000, delay: 850, fill: 'forwards' });
    a.onfinish = finish;
    followLeap(run);
  }
  var onResize = function () { root.removeEventListener('resize', onResize); setTimeout(go, 60); };
  root.addEventListener('resize', onResize);
  setTimeout(go, 400);
}
