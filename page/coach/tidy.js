// Tidy answers and inbox sweeps, shaped for the tidy view.
import * as U from './util.js';
import * as I from './i18n.js';

// Same wording as the written report, plus the reason behind each.
var LEFT = {
  music: [I.mark('Music / DJ / DAW files'), I.mark('Projects, samples and stems break when moved.')],
  archive: [I.mark('Zips and archives'), I.mark('Unpack or file them yourself; they often hold a project.')],
  recent: [I.mark('From the last 24 hours'), I.mark('Recent files are probably still in use.')],
  linked: [I.mark('Linked from your HQ'), I.mark('Your HQ (the dashboard in your workspace folder), CLAUDE.md or task inbox points at them.')],
  workspace: [I.mark('Workspace files'), I.mark('Notes, scripts and config that tools expect where they are.')],
  inprogress: [I.mark('Still downloading'), I.mark('Moving a partial download would break it.')],
  folders: [I.mark('Folders (never moved)'), I.mark('Only loose files are tidied.')]
};

var SCOPES = [
  { key: 'desktop', label: I.mark('Desktop'), hint: I.mark('gathered into Downloads') },
  { key: 'downloads', label: I.mark('Downloads') },
  { key: 'documents', label: I.mark('Documents') },
  { key: 'workspace', label: I.mark('Your workspace folder'), hint: I.mark('top level only') }
];

var PER_GROUP = 40;

function leftList(left) {
  if (!U.isObj(left)) return [];
  return Object.keys(left).filter(function (k) { return typeof left[k] === 'number' && left[k] >= 1; })
    .sort(U.cpCompare).map(function (k) {
      var l = LEFT[k];
      return { key: k, label: l ? I.t(l[0]) : k, why: l ? I.t(l[1]) : '', count: left[k] };
    });
}

function records(list) { return Array.isArray(list) ? list.filter(U.isObj) : []; }

function groups(moves) {
  var by = {}, order = [];
  moves.forEach(function (m) {
    var to = typeof m.to === 'string' && m.to ? m.to : '?';
    if (!by[to]) { by[to] = []; order.push(to); }
    by[to].push(m);
  });
  return order.sort(U.cpCompare).map(function (to) {
    var all = by[to];
    return { to: to, count: all.length, more: Math.max(0, all.length - PER_GROUP),
      items: all.slice(0, PER_GROUP).map(function (m) {
        return { name: U.str(m.name, '?'), from: U.str(m.fromLabel), note: U.str(m.note) };
      }) };
  });
}

function plan(a) {
  var moves = records(a.moves);
  var total = typeof a.total === 'number' ? a.total : moves.length;
  var left = leftList(a.left);
  var leftCount = left.reduce(function (n, l) { return n + l.count; }, 0);
  return { kind: 'plan', total: total, groups: groups(moves), left: left, leftCount: leftCount,
    headline: total ? I.tn(total, '{n} file would move.', '{n} files would move.') : I.t('Nothing to tidy here.'),
    reassure: I.t('Nothing is deleted: files are only moved into kind folders, and one click puts them back.') };
}

function run(a) {
  var moved = records(a.moved), failed = records(a.failed);
  var report = U.str(a.report) || U.str(a.reportPath);
  // The host moves nothing it could not put on record first, and says why.
  var stopped = U.str(a.error);
  return { kind: 'run', moved: moved.length, groups: groups(moved), left: leftList(a.left),
    failed: failed.map(function (f) { return { name: U.str(f.name, '?'), error: U.str(f.error, I.t('unknown error')) }; }),
    report: report,
    headline: (moved.length || !stopped ? I.tn(moved.length, 'Moved {n} file. Nothing was deleted.', 'Moved {n} files. Nothing was deleted.') : '') +
      (stopped ? (moved.length ? ' ' : '') + stopped : ''),
    stopped: stopped, noWorkspace: !report };
}

function undo(a) {
  var n = Math.max(0, Math.round(U.num(a.restored, 0)));
  return { kind: 'undo', restored: n,
    headline: n ? I.tn(n, 'Put back {n} file where it was.', 'Put back {n} files where they were.')
      : I.t('Nothing to put back: the last tidy was already undone, or its files have moved since.') };
}

// Answers come from the native side; anything unrecognised shows as an error
// rather than silently doing nothing.
function answer(a) {
  if (!U.isObj(a)) return { kind: 'error' };
  if (a.kind === 'plan') return plan(a);
  if (a.kind === 'run') return run(a);
  if (a.kind === 'undo') return undo(a);
  return { kind: 'error' };
}

// Inbox sweeps are written by other tools; read the common fields loosely
// and fall back to listing whatever is there.
var TITLE = ['title', 'name', 'summary', 'headline'];
var WHEN = ['date', 'when', 'at', 'ts', 'time', 'created', 'asOf'];
var ITEMS = ['items', 'tasks', 'entries', 'moved', 'results', 'added', 'processed', 'notes'];
var TEXT = ['title', 'text', 'name', 'subject', 'summary', 'task', 'line'];
var PATH = ['report', 'reportPath', 'path', 'file'];

function itemText(x) {
  if (typeof x === 'string') return x;
  if (typeof x === 'number') return String(x);
  if (!U.isObj(x)) return '';
  for (var i = 0; i < TEXT.length; i++) if (typeof x[TEXT[i]] === 'string' && x[TEXT[i]]) return x[TEXT[i]];
  return '';
}

function whenText(v) {
  if (typeof v === 'number' && isFinite(v)) {
    var ms = v < 1e11 ? v * 1000 : v;
    return I.date(ms) + ' ' + U.clock(ms);
  }
  return typeof v === 'string' ? v : '';
}

function sweep(rec) {
  var out = { title: I.t('Inbox sweep'), when: '', summary: '', items: [], count: 0, more: 0, report: '' };
  if (Array.isArray(rec)) rec = { items: rec };
  if (!U.isObj(rec)) return out;
  var i;
  for (i = 0; i < TITLE.length; i++) if (typeof rec[TITLE[i]] === 'string' && rec[TITLE[i]]) { out.title = rec[TITLE[i]]; break; }
  if (typeof rec.summary === 'string' && rec.summary !== out.title) out.summary = rec.summary;
  for (i = 0; i < WHEN.length; i++) if (rec[WHEN[i]] !== undefined) { out.when = whenText(rec[WHEN[i]]); if (out.when) break; }
  for (i = 0; i < PATH.length; i++) {
    var p = rec[PATH[i]];
    if (typeof p === 'string' && p.charAt(0) === '/') { out.report = p; break; }
  }
  var list = null;
  for (i = 0; i < ITEMS.length; i++) if (Array.isArray(rec[ITEMS[i]])) { list = rec[ITEMS[i]]; break; }
  if (list) {
    var texts = list.map(itemText).filter(Boolean);
    out.count = list.length;
    out.items = texts.slice(0, 8);
    out.more = Math.max(0, texts.length - out.items.length);
  } else {
    // No list: show the simple members so the user still sees the gist.
    Object.keys(rec).forEach(function (k) {
      var v = rec[k];
      if (TITLE.indexOf(k) >= 0 || WHEN.indexOf(k) >= 0 || PATH.indexOf(k) >= 0) return;
      if (typeof v === 'string' || typeof v === 'number' || typeof v === 'boolean') out.items.push(k + ': ' + v);
    });
    out.items = out.items.slice(0, 8);
  }
  return out;
}

function scopesValid(list) {
  var keys = SCOPES.map(function (s) { return s.key; });
  var out = (Array.isArray(list) ? list : []).filter(function (k) { return keys.indexOf(k) >= 0; });
  return out.filter(function (k, i) { return out.indexOf(k) === i; });
}

export { LEFT, SCOPES, PER_GROUP, answer, plan, run, undo, groups, leftList, sweep, scopesValid };
