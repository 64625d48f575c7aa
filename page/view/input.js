// Clicks and keys, turned into coach actions.
import { closeCard } from './cards/common.js';
import { coach, doc, els, post } from './state.js';

els.frog.addEventListener('click', function () { if (coach.view.card) closeCard(); else coach.toggleCard(); });
// In the dojo a click anywhere strikes, like Space; in the preview it closes.
els.dojo.addEventListener('click', function (e) {
  if (e.target.closest && e.target.closest('button')) return;
  if (coach.view.mode === 'dojo') coach.strike(); else if (coach.view.mode === 'preview') coach.endPreview();
});
els.corner.addEventListener('click', function () { coach.toggleCorner(); });
els.bubble.addEventListener('click', function () { coach.dismissBubble(); });

// Typing needs the panel to have the keyboard focus; ask whenever a field is used.
doc.addEventListener('pointerdown', function (e) {
  if (e.target.closest && e.target.closest('input, textarea, select, .card')) post({ t: 'key' });
}, true);

doc.addEventListener('click', function (e) {
  var a = e.target.closest && e.target.closest('a[href]');
  if (!a) return;
  e.preventDefault();
  coach.openLink(a.getAttribute('href'));
});

doc.addEventListener('keydown', function (e) {
  var v = coach.view;
  if (v.mode === 'dojo') {
    if (e.key === 'Escape') { e.preventDefault(); coach.cancelDojo(); }
    else if ((e.key === ' ' || e.key === 'Enter') && !(e.target.closest && e.target.closest('.quiet'))) { e.preventDefault(); coach.strike(); }
    return;
  }
  if (v.mode === 'preview') {
    if (e.key === 'Escape' || e.key === 'Enter' || e.key === ' ') { e.preventDefault(); coach.endPreview(); }
    return;
  }
  if (v.mode === 'rest') {
    if (e.key === 'Escape') { e.preventDefault(); coach.skipBreak(); }
    return;
  }
  if (e.key === 'Escape' && v.card) {
    e.preventDefault();
    if (els.card.querySelector('.ask')) { els.card.querySelector('.ask .btn').click(); return; }
    closeCard(function () { els.frog.focus({ preventScroll: true }); });
  }
});
