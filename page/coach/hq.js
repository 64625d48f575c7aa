// Tasks from the HQ digest and projects from the time configuration, turned
// into what the block setup offers.
import * as U from './util.js';
import * as I from './i18n.js';

function task(t, group) {
  if (!U.isObj(t) || typeof t.id !== 'string' || typeof t.title !== 'string' || !t.title.trim()) return null;
  var out = { id: t.id, title: t.title.trim(), project: U.str(t.project), priority: U.str(t.priority),
    due: U.str(t.due), projectName: U.str(t.projectName), group: group };
  if (typeof t.short === 'string' && t.short.trim()) out.short = t.short.trim();
  return out;
}

function digest(v) {
  v = U.parseMaybe(v);
  var d = { asOf: 0, focus: [], todo: [] };
  if (!U.isObj(v)) return d;
  d.asOf = U.num(v.asOf, 0);
  ['focus', 'todo'].forEach(function (k) {
    if (Array.isArray(v[k])) v[k].forEach(function (t) { var x = task(t, k); if (x) d[k].push(x); });
  });
  return d;
}

// Focus tasks first, then the to-do list; a task on both lists, or listed
// twice by the dashboard, is offered once; tasks already marked done here
// stay hidden until the dashboard itself drops them.
function options(d, doneIds) {
  var done = {}, seen = {}, out = [];
  (doneIds || []).forEach(function (id) { done[id] = 1; });
  d.focus.concat(d.todo).forEach(function (t) {
    if (seen[t.id] || done[t.id]) return;
    seen[t.id] = 1;
    out.push(t);
  });
  return out;
}

function isEmpty(d) { return !d.focus.length && !d.todo.length; }

function dueText(due, now) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(due)) return due;
  var today = U.dayKey(now);
  if (due === today) return I.t('due today');
  if (due === U.addDays(today, 1)) return I.t('due tomorrow');
  var p = due.split('-'), when = I.date(new Date(+p[0], +p[1] - 1, +p[2], 12).getTime());
  return due < today ? I.t('overdue {date}', { date: when }) : I.t('due {date}', { date: when });
}

function label(t) { return t.short ? t.short + ' · ' + t.title : t.title; }

var KEY_FIELDS = ['key', 'id', 'p', 'k', 'slug', 'code'];
var NAME_FIELDS = ['name', 'label', 'title', 'n'];

function firstStr(o, fields) {
  for (var i = 0; i < fields.length; i++) {
    if (typeof o[fields[i]] === 'string' && o[fields[i]].trim()) return o[fields[i]].trim();
  }
  return '';
}

function inactive(o) { return o.archived === true || o.active === false || o.hidden === true; }

// The time log's "projects" belongs to other tools and its shape is theirs:
// a list of keys, a list of records, or a map from key to name or record.
function projects(time) {
  time = U.parseMaybe(time);
  var src = U.isObj(time) ? time.projects : null;
  var out = [], seen = {};
  function add(key, name) {
    if (!key || seen[key]) return;
    seen[key] = 1;
    out.push({ key: key, name: name || key });
  }
  if (Array.isArray(src)) {
    src.forEach(function (p) {
      if (typeof p === 'string') add(p.trim(), p.trim());
      else if (U.isObj(p) && !inactive(p)) add(firstStr(p, KEY_FIELDS), firstStr(p, NAME_FIELDS));
    });
  } else if (U.isObj(src)) {
    Object.keys(src).forEach(function (k) {
      var p = src[k];
      if (typeof p === 'string') add(k, p.trim());
      else if (U.isObj(p)) { if (!inactive(p)) add(k, firstStr(p, NAME_FIELDS)); }
      else add(k, k);
    });
  }
  return out;
}

function running(time, list) {
  time = U.parseMaybe(time);
  var r = U.isObj(time) ? time.running : null;
  if (!U.isObj(r) || typeof r.p !== 'string' || !r.p) return null;
  var p = (list || []).filter(function (x) { return x.key === r.p; })[0];
  return { p: r.p, name: p ? p.name : r.p, s: typeof r.s === 'number' ? r.s : null,
    note: U.str(r.note) };
}

// A task's dashboard project rarely shares the time log's key, so match on
// key first, then on the display name.
function suggestProject(t, list) {
  if (!t) return '';
  var lower = function (s) { return String(s || '').toLowerCase(); };
  var hit = list.filter(function (p) { return p.key === t.project; })[0] ||
    list.filter(function (p) { return t.projectName && lower(p.name) === lower(t.projectName); })[0] ||
    list.filter(function (p) { return t.project && lower(p.key) === lower(t.project.replace(/^proj-/, '')); })[0];
  return hit ? hit.key : '';
}

// The name to show beside a task: to-do items often carry only a project
// key, which the time log's projects may name.
function projectLabel(t, list) {
  if (t.projectName) return t.projectName;
  var key = suggestProject(t, list);
  var p = list.filter(function (x) { return x.key === key; })[0];
  return p ? p.name : U.str(t.project).replace(/^proj-/, '');
}

export { digest, options, isEmpty, dueText, label, projects, running, suggestProject, projectLabel };
