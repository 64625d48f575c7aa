// The next block: its task, project and length.
import * as U from '../../coach/util.js';
import * as H from '../../coach/hq.js';
import * as S from '../../coach/store.js';
import * as I from '../../coach/i18n.js';
import { TASK_MAX } from '../../coach/limits.js';
import { header, workspaceHint } from './common.js';
import { btn, h, userText, words } from '../dom.js';
import { render } from '../render.js';
import { $, coach, doc } from '../state.js';

function taskChoices(d) {
  var opts = coach.taskOptions(), now = coach.now();
  if (!opts.length) return [workspaceHint()];
  var list = h('div', { class: 'tasks', role: 'radiogroup', 'aria-label': I.t('Tasks from your workspace folder') });
  var group = null;
  opts.forEach(function (t, i) {
    if (t.group !== group) {
      group = t.group;
      list.appendChild(h('div', { class: 'group' }, group === 'focus' ? I.t('Today’s focus') : I.t('To do')));
    }
    var meta = [H.projectLabel(t, coach.projects), t.priority, t.due ? H.dueText(t.due, now) : ''].filter(Boolean).join(' · ');
    list.appendChild(h('label', { class: 'choice' },
      h('input', { type: 'radio', name: 'task', id: 'task-' + i, value: t.id, checked: d.taskId === t.id,
        onchange: function () { coach.setDraft({ taskId: t.id, text: '' }); render(true); } }),
      h('span', { dir: 'auto' }, H.label(t), meta ? h('span', { class: 'meta' }, meta) : null)));
  });
  return [list];
}

export const setup = {
  focus: 'control',
  // The typed text lives in its input; rebuilding for it would move the caret.
  key: function () {
    var v = coach.view, d = v.draft;
    return [d && [d.taskId, d.project, d.mins].join('|'), v.error,
      coach.taskOptions().map(function (t) { return t.id + t.title; }).join('|'), coach.projects.length, !!coach.state.session];
  },
  build: function () {
    var d = coach.currentDraft();
    var run = coach.running;
    var projSel = h('select', { id: 'project', onchange: function (e) { coach.setDraft({ project: e.target.value }); render(true); } },
      h('option', { value: '', selected: !d.project }, coach.projects.length ? I.t('No project (not in your time log)') : I.t('No projects in your time log')),
      coach.projects.map(function (p) { return h('option', { value: p.key, selected: d.project === p.key, dir: 'auto' }, p.name); }));
    var lengths = h('div', { class: 'seg', role: 'radiogroup', 'aria-labelledby': 'mins-label' },
      S.LENGTHS.map(function (m) {
        return h('label', null, h('input', { type: 'radio', name: 'mins', id: 'mins-' + m, value: String(m), checked: d.mins === m,
          onchange: function () { coach.setDraft({ mins: m }); $('mins-free').value = String(m); } }), h('span', null, I.t('{n} min', { n: m })));
      }));
    var lo = S.BLOCK_MINS[0], hi = S.BLOCK_MINS[1];
    // Any whole number of minutes; the presets follow what is typed.
    var free = h('input', { type: 'number', id: 'mins-free', min: String(lo), max: String(hi), step: '1', value: String(d.mins),
      'aria-describedby': 'mins-hint',
      oninput: function (e) {
        // Half-typed values ("4" on the way to "40") are left alone, not corrected under the caret.
        var n = Number(e.target.value), ok = e.target.value !== '' && n === Math.round(n) && n >= lo && n <= hi;
        e.target.setAttribute('aria-invalid', ok ? 'false' : 'true');
        $('mins-hint').classList.toggle('error', !ok);
        if (!ok) return;
        coach.setDraft({ mins: n });
        Array.prototype.forEach.call(doc.querySelectorAll('input[name=mins]'), function (r) { r.checked = Number(r.value) === n; });
      } });
    return [header(I.t('Next block')),
      h('label', { class: 'field', id: 'task-label' }, I.t('What is this block for?')),
      taskChoices(d),
      h('label', { class: 'field', for: 'task-text' }, coach.taskOptions().length ? I.t('Or something else') : I.t('Task')),
      h('input', { type: 'text', id: 'task-text', placeholder: I.t('e.g. Draft the launch email'), value: d.text,
        autocomplete: 'off', dir: 'auto', 'aria-describedby': 'task-count',
        oninput: function (e) {
          coach.setDraft({ text: e.target.value, taskId: e.target.value.trim() ? '' : d.taskId });
          taskCount($('task-count'), e.target.value);
          Array.prototype.forEach.call(doc.querySelectorAll('input[name=task]'), function (r) { r.checked = r.value === coach.view.draft.taskId; });
        },
        // Stopped here: the same Enter reaching the page's own handler would
        // find the dojo already open and strike straight through it.
        onkeydown: function (e) { if (e.key === 'Enter') { e.preventDefault(); e.stopPropagation(); coach.beginFromDraft(); } } }),
      taskCount(h('p', { class: 'hint count', id: 'task-count', 'aria-live': 'polite' }), d.text),
      h('label', { class: 'field', for: 'project' }, I.t('Project')),
      projSel,
      run ? h('p', { class: 'note small' }, words(run.s ? I.t('Your time log is timing “{name}” right now (since {time}).', { time: U.clock(run.s) })
        : I.t('Your time log is timing “{name}” right now.'), { name: userText(run.name) }), ' ',
        d.project === run.p ? I.t('It keeps that time, so this block will not be logged twice.') : I.t('Pick it here if this block is part of it.')) : null,
      h('label', { class: 'field', id: 'mins-label' }, I.t('Length')),
      lengths,
      h('div', { class: 'free-mins' }, h('label', { for: 'mins-free' }, I.t('Minutes')), free,
        h('span', { class: 'hint', id: 'mins-hint' }, I.t('Any length from {lo} to {hi} minutes.', { lo: lo, hi: hi }))),
      coach.view.error ? h('p', { class: 'error', role: 'alert' }, coach.view.error) : null,
      h('p', { class: 'hint' }, I.t('Ctrl+Alt+B also begins. The dojo takes the screen for a breath; Space strikes.')),
      h('div', { class: 'foot' }, h('div', { class: 'row' },
        btn(I.t('Begin in the dojo'), function () { coach.beginFromDraft(); }, 'primary', { id: 'begin' }),
        btn(I.t('End session'), function () { coach.endSession(); }, 'quiet')))];
  }
};

// Shown near the limit only: past it the task is cut at its last whole word.
function taskCount(el, text) {
  var max = TASK_MAX, n = U.length(String(text || '').trim());
  el.textContent = n > max ? I.tn(n - max, '{n} character over: the task is cut at the last whole word before {max}.',
    '{n} characters over: the task is cut at the last whole word before {max}.', { max: max })
    : n > max - 20 ? I.tn(max - n, '{n} character left', '{n} characters left') : '';
  el.classList.toggle('error', n > max);
  return el;
}
